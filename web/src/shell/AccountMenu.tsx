import { useId } from 'react';
import { accountIdOf, isSignedIn } from '../auth/accounts';
import { useAuthStore } from '../auth/authStore';
import { shellTexts } from '../i18n/fr';
import type { AuthState } from '../native';
import { AccountDropdown } from './AccountDropdown';
import { useAccountMenu } from './useAccountMenu';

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
  const { box, toggle, ...menu } = useAccountMenu();
  const menuId = useId();
  const { name, role } = identity(state);
  const signedIn = isSignedIn(state);

  return (
    <div className="account-menu" ref={box}>
      {menu.open && (
        <AccountDropdown
          id={menuId}
          accounts={accounts}
          currentId={accountIdOf(state)}
          signedIn={signedIn}
          menu={menu}
        />
      )}
      <button
        ref={toggle}
        type="button"
        className="account-toggle"
        aria-haspopup="menu"
        aria-expanded={menu.open}
        aria-controls={menu.open ? menuId : undefined}
        onClick={menu.flip}
      >
        <span className="account-avatar" aria-hidden="true">
          {initials(signedIn ? name : '')}
        </span>
        <span className="account-id">
          <span className="account-name">{name}</span>
          <span className="account-role faint">{role}</span>
        </span>
        <span aria-hidden="true">{menu.open ? shellTexts.menuOpenMark : shellTexts.menuClosedMark}</span>
      </button>
    </div>
  );
}
