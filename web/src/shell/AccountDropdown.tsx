import type { SavedAccount } from '../auth/accounts';
import { authTexts, shellTexts } from '../i18n/fr';
import type { AccountMenuState } from './useAccountMenu';

interface AccountDropdownProps {
  id: string;
  accounts: SavedAccount[];
  currentId: string | null;
  signedIn: boolean;
  // What the items do; the menu's opening stays with its toggle.
  menu: Pick<AccountMenuState, 'choose' | 'remove' | 'signOut' | 'addAccount'>;
}

// The saved accounts, each to switch to or remove, then "add" and "sign out".
export function AccountDropdown({ id, accounts, currentId, signedIn, menu }: AccountDropdownProps) {
  return (
    <div id={id} className="account-dropdown" role="menu" aria-label={shellTexts.accountMenu}>
      {accounts.length === 0 && !signedIn && <p className="muted account-empty">{shellTexts.noSavedAccount}</p>}
      {accounts.map((account) => {
        const current = account.id === currentId;
        const kind = account.state.mode === 'microsoft' ? authTexts.microsoft : authTexts.orvex;
        return (
          <div key={account.id} className={current ? 'account-row current' : 'account-row'}>
            <button
              type="button"
              role="menuitem"
              className="account-row-main"
              onClick={() => void menu.choose(account.id)}
            >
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
              onClick={() => void menu.remove(account.id)}
            >
              {authTexts.removeMark}
            </button>
          </div>
        );
      })}
      <div className="account-actions">
        <button type="button" role="menuitem" className="ou-btn ou-btn-ghost ou-btn-sm" onClick={menu.addAccount}>
          {shellTexts.addAccount}
        </button>
        {signedIn && (
          <button
            type="button"
            role="menuitem"
            className="ou-btn ou-btn-danger ou-btn-sm"
            onClick={() => void menu.signOut()}
          >
            {shellTexts.signOut}
          </button>
        )}
      </div>
    </div>
  );
}
