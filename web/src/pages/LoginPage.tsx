import { useEffect, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { fetchServerStatus, type ServerStatus } from '../api';
import { errorText } from '../lib/errorText';
import { runMicrosoftSignIn } from '../auth/authService';
import { useAuthStore } from '../auth/authStore';
import { isSignedIn } from '../auth/accounts';
import { LEGAL_LINKS } from '../auth/legal';
import { BrandCrest, BrandLogo } from '../components/Brand';
import { IconShield } from '../components/icons';
import { LoadingSpinner } from '../components/LoadingSpinner';
import { notify } from '../components/notices';
import { authTexts, brandTexts } from '../i18n/fr';
import { openExternal } from '../native';
import { SavedAccountsList } from './SavedAccountsList';

const STATUS_REFRESH_MS = 30_000;

function useServerStatus(): ServerStatus | null {
  const [status, setStatus] = useState<ServerStatus | null>(null);
  useEffect(() => {
    let alive = true;
    const load = () =>
      fetchServerStatus().then(
        (s) => alive && setStatus(s),
        () => alive && setStatus(null),
      );
    void load();
    const timer = setInterval(() => void load(), STATUS_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);
  return status;
}

function StatusTag({ status }: { status: ServerStatus | null }) {
  if (!status) return <span className="tag mono">{authTexts.statusPending}</span>;
  if (status.online) {
    const ping = typeof status.ping === 'number' ? String(status.ping) : '—';
    return <span className="tag forest dot">{authTexts.statusOnline(ping)}</span>;
  }
  return <span className="tag crimson dot">{authTexts.statusOffline}</span>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The Microsoft sign-in as the page runs it: busy while the browser flow runs, its refusal's text,
// and a cancel that stops the wait.
function useMicrosoftSignIn(add: boolean) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState<'none' | 'microsoft'>('none');
  const [error, setError] = useState<string | null>(null);
  const cancelled = useRef(false);

  useEffect(
    () => () => {
      cancelled.current = true;
    },
    [],
  );

  const signIn = async () => {
    setBusy('microsoft');
    setError(null);
    cancelled.current = false;
    try {
      const name = await runMicrosoftSignIn({
        add,
        cancelled: () => cancelled.current,
        started: () => notify.success(add ? authTexts.browserOpenedAdd : authTexts.browserOpened),
        wait: sleep,
        now: () => Date.now(),
      });
      if (name !== null) {
        notify.success(authTexts.signedInAs(name));
        void navigate('/home', { replace: true });
      }
    } catch (failure) {
      setError(errorText(failure, authTexts.signInFailed));
    } finally {
      setBusy('none');
    }
  };

  const cancel = () => {
    cancelled.current = true;
    setBusy('none');
  };

  return { busy, error, signIn, cancel };
}

// The left half: the server's status, the crest and the players line.
function LoginArt() {
  const status = useServerStatus();
  const players = status?.players;
  const statusLine = status
    ? authTexts.playersLine(String(players?.online ?? 0), String(players?.max ?? 0))
    : authTexts.noStatusLine;
  return (
    <section className="login-art">
      <div className="login-status">
        <StatusTag status={status} />
      </div>
      <div className="flag-wave" style={{ filter: 'drop-shadow(0 20px 60px rgba(212,160,23,0.3))' }}>
        <BrandCrest size={280} />
      </div>
      <p className="login-eyebrow">{authTexts.eyebrow}</p>
      <h1 className="login-headline">{authTexts.headline}</h1>
      <p className="login-lead muted">{statusLine}</p>
    </section>
  );
}

export function LoginPage() {
  const [params] = useSearchParams();
  const add = params.get('add') === '1';
  const signedIn = useAuthStore((s) => isSignedIn(s.state));
  const clear = useAuthStore((s) => s.clear);
  const { busy, error, signIn, cancel } = useMicrosoftSignIn(add);

  return (
    <div className="login">
      <div className="drag-strip" data-drag-region="" />
      <LoginArt />
      <section className="login-form card">
        <BrandLogo size={48} />
        <h2 className="login-title">{brandTexts.title}</h2>
        <p className="login-small faint">{brandTexts.launcher}</p>
        <hr className="login-divider" />
        <SavedAccountsList />
        <p className="login-notice muted">{authTexts.offlineNotice}</p>
        {busy === 'microsoft' ? (
          <button type="button" className="ou-btn ou-btn-primary login-main" onClick={cancel}>
            <LoadingSpinner size={14} />
            {authTexts.cancel}
          </button>
        ) : (
          <button
            type="button"
            className="ou-btn ou-btn-primary login-main"
            title={authTexts.signInTooltip}
            onClick={() => void signIn()}
          >
            <IconShield size={16} />
            {add ? authTexts.addMicrosoft : authTexts.signInMicrosoft}
          </button>
        )}
        {signedIn && (
          <button
            type="button"
            className="ou-btn ou-btn-ghost"
            disabled={busy !== 'none'}
            onClick={() => void clear().catch(() => undefined)}
          >
            {authTexts.clearLocal}
          </button>
        )}
        {error && (
          <div className="login-error" role="alert">
            {error}
          </div>
        )}
        <footer className="login-footer faint">
          <span>{authTexts.footer}</span>
          <nav className="login-legal">
            {LEGAL_LINKS.map((link) => (
              <button key={link.key} type="button" className="text-btn" onClick={() => openExternal(link.url)}>
                {link.label}
              </button>
            ))}
          </nav>
        </footer>
      </section>
    </div>
  );
}
