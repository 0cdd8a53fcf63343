import { BrandCrest } from '../components/Brand';
import { brandTexts, shellTexts } from '../i18n/fr';

export function LoadingScreen({ message = shellTexts.preparing }: { message?: string }) {
  return (
    <main className="splash">
      <div className="drag-strip" data-drag-region="" />
      <div className="splash-light" />
      <BrandCrest size={140} glow={false} className="splash-crest" />
      <h1 className="splash-title">{brandTexts.title}</h1>
      <div className="splash-rule" />
      <p className="splash-sub">{message}</p>
    </main>
  );
}
