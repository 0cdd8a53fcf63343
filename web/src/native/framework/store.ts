// Client of the host's key-value store: one JSON file in the launcher's data folder.
import { invoke } from './core';

export interface StoreOptions {
  autoSave: number;
  defaults: Record<string, unknown>;
}

export interface HostStore {
  get<T>(key: string): Promise<T | null>;
  set(key: string, value: unknown): Promise<void>;
  has(key: string): Promise<boolean>;
  delete(key: string): Promise<boolean>;
  keys(): Promise<string[]>;
  save(): Promise<void>;
}

export async function loadStore(path: string, options: StoreOptions): Promise<HostStore> {
  const rid = await invoke<number>('plugin:store|load', { path, ...options });
  return {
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
