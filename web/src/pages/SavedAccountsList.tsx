import { useNavigate } from 'react-router';
import { useAuthStore } from '../auth/authStore';
import { notify } from '../components/notices';
import { authTexts } from '../i18n/fr';
import { formatDate } from '../lib/format';

export function SavedAccountsList() {
  const accounts = useAuthStore((s) => s.accounts);
  const switchAccount = useAuthStore((s) => s.switchAccount);
  const removeAccount = useAuthStore((s) => s.removeAccount);
  const navigate = useNavigate();
  if (accounts.length === 0) return null;
  const newestFirst = [...accounts].sort((a, b) =>
    a.lastUsedAt < b.lastUsedAt ? 1 : a.lastUsedAt > b.lastUsedAt ? -1 : 0,
  );

  const choose = async (id: string) => {
    try {
      await switchAccount(id);
      void navigate('/home', { replace: true });
    } catch {
      notify.error(authTexts.switchFailed);
    }
  };
  const remove = async (id: string) => {
    try {
      await removeAccount(id);
    } catch {
      notify.error(authTexts.removeFailed);
    }
  };

  return (
    <section className="saved-accounts" aria-labelledby="saved-accounts-label">
      <div id="saved-accounts-label" className="nav-section-label">
        {authTexts.savedAccounts}
      </div>
      <ul className="saved-accounts-list">
        {newestFirst.map((account) => (
          <li key={account.id} className="saved-account">
            <button type="button" className="saved-account-main" onClick={() => void choose(account.id)}>
              <strong>{account.label}</strong>
              <span className="muted">
                {account.state.mode === 'microsoft' ? authTexts.microsoft : authTexts.orvex}
                {authTexts.accountSeparator}
                {formatDate(account.lastUsedAt)}
              </span>
            </button>
            <button
              type="button"
              className="ou-btn ou-btn-ghost ou-btn-sm"
              title={authTexts.removeAccount}
              aria-label={`${authTexts.removeAccount} ${account.label}`}
              onClick={() => void remove(account.id)}
            >
              {authTexts.removeMark}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
