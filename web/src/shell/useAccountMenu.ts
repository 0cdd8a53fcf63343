import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useAuthStore } from '../auth/authStore';
import { notify } from '../components/notices';
import { authTexts, shellTexts } from '../i18n/fr';

// The account menu's opening (a press outside or Escape closes it) and what its items do.
export function useAccountMenu() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);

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

  const auth = () => useAuthStore.getState();
  const choose = async (id: string) => {
    try {
      await auth().switchAccount(id);
      setOpen(false);
    } catch {
      notify.error(authTexts.switchFailed);
    }
  };
  const remove = async (id: string) => {
    try {
      await auth().removeAccount(id);
      setOpen(false);
    } catch {
      notify.error(authTexts.removeFailed);
    }
  };
  // Leaving for the sign-in page only once the session is really gone.
  const signOut = async () => {
    try {
      await auth().clear();
      setOpen(false);
      void navigate('/login');
    } catch {
      notify.error(shellTexts.signOutFailed);
    }
  };
  const addAccount = () => {
    setOpen(false);
    void navigate('/login?add=1');
  };

  return { open, box, toggle, flip: () => setOpen((o) => !o), choose, remove, signOut, addAccount };
}

export type AccountMenuState = ReturnType<typeof useAccountMenu>;
