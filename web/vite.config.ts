import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The page's hosts are build settings: CMake writes them into one file (cmake/BuildSettings.cmake) and
// names it in ORVEX_PAGE_SETTINGS. A build without that file fails; the page's own tests use the
// `.test` settings kept beside the page's configuration.
function pageSettings(testing: boolean): Record<string, string> {
  const named = process.env.ORVEX_PAGE_SETTINGS;
  const path = named ?? (testing ? fileURLToPath(new URL('./src/config/test-settings.json', import.meta.url)) : '');
  if (!path) throw new Error('ORVEX_PAGE_SETTINGS must name the settings file that CMake writes');
  return JSON.parse(readFileSync(path, 'utf8')) as Record<string, string>;
}

// The faces the first screen draws with (the loading screen's title and line, the body text): the
// entry page asks for them beside its script, instead of the first layout finding them once the
// script has rendered. The other faces load when a page first uses them.
const FIRST_SCREEN_FONTS = [
  /^assets\/cinzel-latin-600-normal-[^/]+\.woff2$/,
  /^assets\/jetbrains-mono-latin-400-normal-[^/]+\.woff2$/,
  /^assets\/inter-latin-400-normal-[^/]+\.woff2$/,
];

function preloadFirstScreenFonts(): Plugin {
  return {
    name: 'orvex-preload-first-screen-fonts',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        const files = Object.keys(context.bundle ?? {});
        return FIRST_SCREEN_FONTS.map((pattern) => {
          const file = files.find((name) => pattern.test(name));
          if (!file) throw new Error(`the page build has no font file matching ${pattern}`);
          return {
            tag: 'link',
            attrs: { rel: 'preload', as: 'font', type: 'font/woff2', href: `/${file}`, crossorigin: true },
            injectTo: 'head',
          };
        });
      },
    },
  };
}

// The renderer, a chunk of its own (main.tsx): the entry page fetches it and the chunks it imports
// beside its script, instead of once the script asks for it.
const RENDERER_MODULE = 'src/shell/renderPage.tsx';

function preloadRenderer(): Plugin {
  return {
    name: 'orvex-preload-renderer',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const chunks = Object.values(context.bundle ?? {}).filter((output) => output.type === 'chunk');
        const source = fileURLToPath(new URL(`./${RENDERER_MODULE}`, import.meta.url));
        const renderer = chunks.find((output) => output.facadeModuleId === source);
        if (!renderer) throw new Error(`the page build has no chunk of its own for ${RENDERER_MODULE}`);
        return [renderer.fileName, ...renderer.imports]
          .filter((file) => !html.includes(`/${file}"`))
          .map((file) => ({
            tag: 'link',
            attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
            injectTo: 'head',
          }));
      },
    },
  };
}

export default defineConfig(({ mode }) => ({
  plugins: [react(), preloadFirstScreenFonts(), preloadRenderer()],
  base: '/',
  define: {
    __ORVEX_PAGE_SETTINGS__: JSON.stringify(pageSettings(mode === 'test')),
  },
  build: {
    // The launcher build writes into its own build folder; a plain `npm run build` into dist/.
    outDir: process.env.ORVEX_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
    target: 'es2022',
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    exclude: ['src/**/*.browser.test.{ts,tsx}'],
    restoreMocks: true,
    setupFiles: ['src/testing/setup.ts'],
    // A bound for a case that hangs, not a speed target: a loaded machine must not change a verdict.
    testTimeout: 30_000,
  },
}));
