import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './components/AppRoot';
import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/splash.css';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
