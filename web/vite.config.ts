import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Build settings shared with the native side; CMake passes the values of the build being made.
const backendBaseUrl = process.env.ORVEX_BACKEND_BASE_URL ?? 'https://api.orvex-ulmar.fr';
const makerDomain = process.env.ORVEX_MAKER_DOMAIN ?? 'orvex-ulmar.fr';

export default defineConfig({
  plugins: [react()],
  base: '/',
  define: {
    __ORVEX_BACKEND_BASE_URL__: JSON.stringify(backendBaseUrl),
    __ORVEX_MAKER_DOMAIN__: JSON.stringify(makerDomain),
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
    restoreMocks: true,
  },
});
