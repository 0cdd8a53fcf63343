import { useEffect, useEffectEvent, useState } from 'react';
import { BrandCrest } from '../components/Brand';
import { brandTexts, shellTexts } from '../i18n/fr';

const TICK_MS = 120;
const MIN_SHOWN_MS = 250;

// About 370 ms on screen: one tick to "Prêt.", then the rest of a short minimum and one more tick.
export function BootSplash({ onDone }: { onDone: () => void }) {
  const [percent, setPercent] = useState(0);
  const [text, setText] = useState<string>(shellTexts.splashStart);
  const [drawnAt] = useState(() => performance.now());
  const done = useEffectEvent(onDone);

  useEffect(() => {
    let finished = false;
    let doneTimer: ReturnType<typeof setTimeout> | undefined;
    const tick = setInterval(() => {
      clearInterval(tick);
      setPercent(100);
      setText(shellTexts.splashReady);
      const wait = Math.max(0, MIN_SHOWN_MS - (performance.now() - drawnAt)) + TICK_MS;
      doneTimer = setTimeout(() => {
        if (finished) return;
        finished = true;
        done();
      }, wait);
    }, TICK_MS);
    return () => {
      clearInterval(tick);
      if (doneTimer) clearTimeout(doneTimer);
    };
  }, [drawnAt]);

  return (
    <main className="splash">
      <div className="drag-strip" data-drag-region="" />
      <div className="splash-light" />
      <div className="splash-banner left flag-wave" />
      <div className="splash-banner right flag-wave" />
      <BrandCrest size={180} glow={false} className="splash-crest" />
      <h1 className="splash-title">{brandTexts.title}</h1>
      <div className="splash-rule" />
      <p className="splash-sub">{brandTexts.product}</p>
      <div className="splash-progress">
        <div className="progress">
          <div className="progress-fill" style={{ width: `${percent}%` }} />
        </div>
        <div className="splash-progress-row">
          <span className="splash-progress-text">{text}</span>
          <span className="splash-progress-value">
            {Math.floor(percent)}
            {shellTexts.percentSign}
          </span>
        </div>
      </div>
    </main>
  );
}
