import { describe, expect, it } from 'vitest';
import { modRows, searchRows } from './modRows';

const texts = { category: 'Mod', noVersion: '—', loader: 'Forge' };
const file = (path: string, size = 10) => ({ path, size, sha256: '', url: '', platforms: null });

describe('mod rows', () => {
  it.each([
    ['mods/jei-1.20.1-forge-15.2.0.27.jar', 'jei', '—'],
    ['mods/create-1.20.1-0.5.1.f.jar', 'create', '1.20.1-0.5.1.f'],
    ['mods/my_mod.jar', 'my mod.jar', '—'],
    ['mods/iron-chests-2.0+mc1.20.jar', 'iron chests', '2.0+mc1.20'],
    ['mods/Big_Mod-1.2.jar', 'Big Mod', '1.2'],
    ['mods/-1.0.jar', '-1.0.jar', '1.0'],
  ])('%s reads as %s, version %s', (path, name, version) => {
    const [row] = modRows({ files: [file(path)] }, null, texts);
    expect(row).toMatchObject({ name, version, category: 'Mod', loader: 'Forge', state: 'ok', path });
  });

  it.each([
    ['config/jei.toml'],
    ['resourcepacks/pack.zip'],
    ['mods/readme.txt'],
    ['config/mods/x.jar'],
    ['mods/Upper.JAR'],
  ])('%s is no row', (path) => {
    expect(modRows({ files: [file(path)] }, null, texts)).toEqual([]);
  });

  it('takes the state from the last verification, in manifest order', () => {
    const rows = modRows(
      { files: [file('mods/a-1.0.jar'), file('mods/b-1.0.jar'), file('mods/c-1.0.jar')] },
      { missing: ['mods/b-1.0.jar'], corrupted: ['mods/c-1.0.jar'] },
      texts,
    );
    expect(rows.map((r) => [r.name, r.state])).toEqual([
      ['a', 'ok'],
      ['b', 'missing'],
      ['c', 'update'],
    ]);
  });

  it.each([
    ['', 3],
    ['   ', 3],
    [' JEI ', 1],
    ['mods/', 3],
    ['create-1', 1],
    ['nothing', 0],
  ])('search %j keeps %i rows', (search, count) => {
    const rows = modRows(
      {
        files: [
          file('mods/jei-1.20.1-forge-15.2.0.27.jar'),
          file('mods/create-1.20.1-0.5.1.f.jar'),
          file('mods/my_mod.jar'),
        ],
      },
      null,
      texts,
    );
    expect(searchRows(rows, search)).toHaveLength(count);
  });
});
