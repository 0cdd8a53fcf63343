import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The route benchmark: the built page in Chromium against the page stand-in and the fake host. It
// prints its figures and asserts nothing. Without ORVEX_PAGE_STANDIN and ORVEX_PAGE_SETTINGS it takes
// those of the debug build folder.
const debugBuild = (path: string) => fileURLToPath(new URL(`../../build/debug/${path}`, import.meta.url));
process.env.ORVEX_PAGE_SETTINGS ??= debugBuild('generated/web/page-settings.json');
process.env.ORVEX_PAGE_STANDIN ??= debugBuild('tests/page_standin');
const settingsFile = process.env.ORVEX_PAGE_SETTINGS;
if (!existsSync(settingsFile)) throw new Error(`no page settings at ${settingsFile}: build the debug preset first`);

export default defineConfig({
  define: {
    __ORVEX_PAGE_SETTINGS__: settingsFile ? readFileSync(settingsFile, 'utf8') : 'undefined',
  },
  test: {
    environment: 'node',
    include: ['bench/**/*.run.ts'],
    testTimeout: 900_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
