import { startBeforeFirstRender } from './shell/startup';
import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/splash.css';
import './styles/components.css';
import './styles/shell.css';
import './styles/pages.css';

// The renderer (React, the translations, the shell) is a chunk of its own, fetched beside this
// script: the page's first host calls (the stores' reading) go out before it is evaluated.
void startBeforeFirstRender()
  .then(() => import('./shell/renderPage'))
  .then(({ renderPage }) => renderPage());
