import { useEffect, useId, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { accountIdOf, isSignedIn } from '../auth/accounts';
import { useAuthStore } from '../auth/authStore';
import { notify } from '../components/notices';
import { authTexts, shellTexts } from '../i18n/fr';
import type { AuthState } from '../native';

function identity(state: AuthState): { name: string; role: string } {
  if (state.mode === 'microsoft') return { name: state.username, role: shellTexts.microsoftRole };
  if (state.mode === 'custom') return { name: state.username, role: shellTexts.customRole };
  return { name: shellTexts.guest, role: shellTexts.noAccount };
}

function initials(name: string): string {
  return name.slice(0, 2).toUpperCase() || 'OU';
}

export function AccountMenu() {
  const state = useAuthStore((s) => s.state);
  const accounts = useAuthStore((s) => s.accounts);
  const switchAccount = useAuthStore((s) => s.switchAccount);
  const removeAccount = useAuthStore((s) => s.removeAccount);
  const clear = useAuthStore((s) => s.clear);
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const menuId = useId();
  const { name, role } = identity(state);
  const signedIn = isSignedIn(state);
  const currentId = accountIdOf(state);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && event.target instanceof Node && !box.current.contains(event.target)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setOpen(false);
      toggle.current?.focus();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const choose = async (id: string) => {
    try {
      await switchAccount(id);
      setOpen(false);
    } catch {
      notify.error(authTexts.switchFailed);
    }
  };
  const remove = async (id: string) => {
    try {
      await removeAccount(id);
      setOpen(false);
    } catch {
      notify.error(authTexts.removeFailed);
    }
  };
  // Leaving for the sign-in page only once the session is really gone.
  const signOut = async () => {
    try {
      await clear();
      setOpen(false);
      navigate('/login');
    } catch {
      notify.error(shellTexts.signOutFailed);
    }
  };

  return (
    <div className="account-menu" ref={box}>
      {open && (
        <div id={menuId} className="account-dropdown" role="menu" aria-label={shellTexts.accountMenu}>
          {accounts.length === 0 && !signedIn && <p className="muted account-empty">{shellTexts.noSavedAccount}</p>}
          {accounts.map((account) => {
            const current = account.id === currentId;
            const kind = account.state.mode === 'microsoft' ? authTexts.microsoft : authTexts.orvex;
            return (
              <div key={account.id} className={current ? 'account-row current' : 'account-row'}>
                <button type="button" role="menuitem" className="account-row-main" onClick={() => void choose(account.id)}>
                  <span className="mono">{account.label}</span>
                  <span className="faint">
                    {kind}
                    {current && shellTexts.active}
                  </span>
                </button>
                <button
                  type="button"
                  role="menuitem"
                  className="account-row-remove"
                  title={authTexts.removeAccount}
                  aria-label={`${authTexts.removeAccount} ${account.label}`}
                  onClick={() => void remove(account.id)}
                >
                  {authTexts.removeMark}
                </button>
              </div>
            );
          })}
          <div className="account-actions">
            <button
              type="button"
              role="menuitem"
              className="ou-btn ou-btn-ghost ou-btn-sm"
              onClick={() => {
                setOpen(false);
                navigate('/login?add=1');
              }}
            >
              {shellTexts.addAccount}
            </button>
            {signedIn && (
              <button type="button" role="menuitem" className="ou-btn ou-btn-danger ou-btn-sm" onClick={() => void signOut()}>
                {shellTexts.signOut}
              </button>
            )}
          </div>
        </div>
      )}
      <button
        ref={toggle}
        type="button"
        className="account-toggle"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        <span className="account-avatar" aria-hidden="true">
          {initials(signedIn ? name : '')}
        </span>
        <span className="account-id">
          <span className="account-name">{name}</span>
          <span className="account-role faint">{role}</span>
        </span>
        <span aria-hidden="true">{open ? shellTexts.menuOpenMark : shellTexts.menuClosedMark}</span>
      </button>
    </div>
  );
}
