import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import i18next from 'i18next';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { initialLanguage, LANGUAGE_STORAGE_KEY, setLanguage, translationCatalogue } from '../i18n/catalogue';
import { formatDate, formatDateTime, formatDayMonth, formatTime, loaderName } from '../lib/format';
import { LoadingSpinner } from './LoadingSpinner';
import { Modal } from './Modal';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('translations', () => {
  it('has the same keys in both languages', () => {
    const fr = Object.keys(translationCatalogue.fr.translation);
    expect(fr).toHaveLength(15);
    expect(Object.keys(translationCatalogue.en.translation)).toEqual(fr);
  });

  it.each([
    ['en', 'en'],
    ['fr', 'fr'],
    ['EN', 'fr'],
    ['de', 'fr'],
    [null, 'fr'],
  ])('the stored entry %s starts the page in %s', (stored, language) => {
    if (stored !== null) localStorage.setItem(LANGUAGE_STORAGE_KEY, stored);
    expect(initialLanguage()).toBe(language);
  });

  it('setLanguage switches the translated texts only and stores the choice', () => {
    setLanguage('en');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('en');
    expect(i18next.t('sync.speed', { value: '<1.5>' })).toBe('<1.5> MB/s');
    expect(i18next.t('settings.performance.title')).toBe('Performance');
    setLanguage('de');
    expect(i18next.language).toBe('fr');
    expect(localStorage.getItem(LANGUAGE_STORAGE_KEY)).toBe('fr');
    expect(i18next.t('sync.eta.hours', { hours: 1, minutes: 0 })).toBe('~1 h 0 min restantes');
  });
});

describe('dates and loaders', () => {
  it.each([
    [formatDateTime, '2024-03-31T00:30:00Z', '31/03/2024 01:30'],
    [formatDateTime, '2024-03-31T01:30:00Z', '31/03/2024 03:30'],
    [formatDateTime, '2024-10-27T00:30:00Z', '27/10/2024 02:30'],
    [formatDateTime, '2024-10-27T01:30:00Z', '27/10/2024 02:30'],
    [formatDate, '2024-12-31T23:30:00Z', '01/01/2025'],
    [formatDayMonth, '2024-07-04T10:00:00Z', '04 juil.'],
    [formatTime, '2024-07-04T10:00:05Z', '12:00:05'],
  ])('%o of %s', (format, input, expected) => {
    expect(format(input)).toBe(expected);
  });

  it.each([formatDateTime, formatDate, formatDayMonth, formatTime])('%o gives a dash for a non-date', (format) => {
    for (const bad of ['nope', '', null, undefined]) expect(format(bad)).toBe('—');
  });

  it('names loaders', () => {
    expect(['neoforge', 'forge', 'fabric', 'quilt', 'other', undefined].map(loaderName)).toEqual([
      'NeoForge',
      'Forge',
      'Fabric',
      'Quilt',
      'Vanilla',
      'Vanilla',
    ]);
  });
});

describe('Modal', () => {
  function Harness({ blocking }: { blocking: boolean }) {
    const [open, setOpen] = useState(false);
    const [closed, setClosed] = useState(0);
    return (
      <>
        <button onClick={() => setOpen(true)}>ouvrir</button>
        <span data-testid="closed">{closed}</span>
        <Modal
          open={open}
          blocking={blocking}
          title="Titre"
          onClose={() => {
            setClosed((n) => n + 1);
            setOpen(false);
          }}
          footer={<button>valider</button>}
        >
          <input aria-label="champ" />
        </Modal>
      </>
    );
  }

  it('a plain modal closes on Escape, the backdrop or its close button, and gives focus back', async () => {
    const user = userEvent.setup();
    render(<Harness blocking={false} />);
    const opener = screen.getByText('ouvrir');
    for (const close of [
      () => user.keyboard('{Escape}'),
      () => user.click(document.querySelector('.modal-backdrop')!),
      () => user.click(screen.getByRole('button', { name: 'Fermer' })),
    ]) {
      await user.click(opener);
      expect(screen.getByRole('dialog')).toBeTruthy();
      await close();
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(document.activeElement).toBe(opener);
    }
    expect(screen.getByTestId('closed').textContent).toBe('3');
  });

  it('a blocking modal has no close button, ignores Escape and the backdrop, and keeps Tab inside', async () => {
    const user = userEvent.setup();
    render(<Harness blocking />);
    await user.click(screen.getByText('ouvrir'));
    expect(screen.queryByRole('button', { name: 'Fermer' })).toBeNull();
    const inside = [screen.getByLabelText('champ'), screen.getByText('valider')];
    expect(document.activeElement).toBe(inside[0]);
    await user.tab();
    expect(document.activeElement).toBe(inside[1]);
    await user.tab();
    expect(document.activeElement).toBe(inside[0]);
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(inside[1]);
    await user.keyboard('{Escape}');
    await user.click(document.querySelector('.modal-backdrop')!);
    await user.click(screen.getByRole('dialog'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByTestId('closed').textContent).toBe('0');
  });
});

describe('LoadingSpinner', () => {
  it('adds the keyframes once; they leave with the spinner that added them', () => {
    const view = (a: boolean, b: boolean) => (
      <>
        {a && <LoadingSpinner key="a" />}
        {b && <LoadingSpinner key="b" />}
      </>
    );
    const count = () => document.querySelectorAll('#ou-loading-spinner-keyframes').length;
    const { rerender } = render(view(true, true));
    expect(count()).toBe(1);
    expect(screen.getAllByRole('status', { name: 'Chargement' })).toHaveLength(2);
    rerender(view(true, false));
    expect(count()).toBe(1);
    rerender(view(true, true));
    rerender(view(false, true));
    expect(count()).toBe(0);
  });
});
