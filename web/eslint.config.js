// The page's lint, run with Prettier's check by `npm run lint` and by CTest (page_lint). A warning
// fails it as an error does (--max-warnings 0).
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

export default defineConfig(
  { ignores: ['dist/', 'node_modules/'] },
  // A disable comment that no longer hides anything goes.
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        // The two files outside tsconfig.json's include are checked with its compiler options.
        projectService: {
          allowDefaultProject: ['eslint.config.js', 'vitest.browser.config.ts'],
          defaultProject: 'tsconfig.json',
        },
        tsconfigRootDir: import.meta.dirname,
      },
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [react.configs.flat.recommended, react.configs.flat['jsx-runtime'], reactHooks.configs.flat.recommended],
    settings: { react: { version: 'detect' } },
    rules: {
      // An effect or a memo that misses what it reads is a bug, not a style.
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  // The texts a person reads are French and kept in src/i18n/: a component shows them by their names
  // there, never as text written in its JSX. Marks and separators too (" · ", ":", "%"): they are part
  // of how a line reads in French, and the texts already hold the others (the menu's arrows, the
  // remove cross, the units). The tests' own markup (a button that opens a modal, a page standing in
  // for a route) is none of the launcher's texts and stays in the tests.
  {
    files: ['src/**/*.tsx'],
    ignores: ['src/i18n/**', 'src/**/*.test.tsx', 'src/testing/**'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector: 'JSXText[value=/\\S/]',
          message: 'A text shown in the page lives in src/i18n/: name it there and show it by that name.',
        },
      ],
    },
  },
  // A long body reads as named steps, each a function of its own. A test file's `describe` is the
  // list of its cases, not a body, and stays out.
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    rules: { 'max-lines-per-function': ['error', { max: 80 }] },
  },
  // This file is plain JavaScript, outside the program that the type checker knows.
  { files: ['**/*.js'], extends: [tseslint.configs.disableTypeChecked] },
);
