import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';

// The built page in Chromium against the page stand-in; run by CTest (page_browser), which names the
// stand-in, the build folder and the build's page settings.
const settingsFile = process.env.ORVEX_PAGE_SETTINGS;

export default defineConfig({
  define: {
    __ORVEX_PAGE_SETTINGS__: settingsFile ? readFileSync(settingsFile, 'utf8') : 'undefined',
  },
  test: {
    environment: 'node',
    include: ['src/**/*.browser.test.ts'],
    testTimeout: 180_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
