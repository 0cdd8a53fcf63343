// Client of the host's key-value store: one JSON file in the launcher's data folder.
import { invoke } from './core';

export interface StoreOptions {
  autoSave: number;
  defaults: Record<string, unknown>;
}

export interface HostStore {
  // The host found the file damaged at this opening: it set it aside and began the store empty.
  readonly wasReset: boolean;
  get<T>(key: string): Promise<T | null>;
  set(key: string, value: unknown): Promise<void>;
  has(key: string): Promise<boolean>;
  delete(key: string): Promise<boolean>;
  keys(): Promise<string[]>;
  save(): Promise<void>;
}

// The store's id; once, after the host began a damaged file anew, `{ rid, reset: true }`.
type LoadAnswer = number | { rid: number; reset?: boolean };

export async function loadStore(path: string, options: StoreOptions): Promise<HostStore> {
  const answer = await invoke<LoadAnswer>('plugin:store|load', { path, ...options });
  const rid = typeof answer === 'number' ? answer : answer.rid;
  return {
    wasReset: typeof answer === 'object' && answer.reset === true,
    // The host answers [value, exists]; a missing key and a stored null both read as null.
    get: <T>(key: string) =>
      invoke<[T | null, boolean]>('plugin:store|get', { rid, key }).then(([value, exists]) =>
        exists && value !== undefined ? value : null,
      ),
    set: (key, value) => invoke<void>('plugin:store|set', { rid, key, value }),
    has: (key) => invoke<boolean>('plugin:store|has', { rid, key }),
    delete: (key) => invoke<boolean>('plugin:store|delete', { rid, key }),
    keys: () => invoke<string[]>('plugin:store|keys', { rid }),
    save: () => invoke<void>('plugin:store|save', { rid }),
  };
}
