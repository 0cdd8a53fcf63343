import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { I18nextProvider } from 'react-i18next';
import { NoticeArea } from '../components/notices';
import { initTranslations } from '../i18n/catalogue';
import { App } from './App';

// The page's first render, into #root.
export function renderPage() {
  const i18n = initTranslations();
  const root = document.getElementById('root');
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <I18nextProvider i18n={i18n}>
          <App />
          <NoticeArea />
        </I18nextProvider>
      </StrictMode>,
    );
  }
}
