// A stand-in for the launcher host, for the page's tests: the command table with the key-value store
// (and a view of its file), the token vault, the window and opener logs, and host events.
//
// It runs in Node. In jsdom tests `installFakeHost` puts it behind `window.__ORVEX_IPC__`; browser
// tests reach the same object through an exposed binding (see ../../testing/browser/).

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHostOptions {
  // Initial content of the store file.
  file?: Record<string, unknown>;
  // Commands added to (or replacing) the built-in ones.
  handlers?: Record<string, Handler>;
  appVersion?: string;
  // Only the given handlers: no store, vault, window or event commands.
  bare?: boolean;
}

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> }[];
  windowLog: string[];
  openerLog: string[];
  // The store file as the host would write it: a deep copy of every value set so far.
  file: () => Record<string, unknown>;
  vault: {
    // After this, every blob made before fails to decrypt, as with a new device key.
    replaceKey: () => void;
    failEncrypt: boolean;
  };
  handle: (cmd: string, handler: Handler) => void;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  emit: (event: string, payload: unknown) => void;
  // Where emitted events go: set by whoever installs the host in a page.
  deliver: (event: string, payload: unknown) => void;
  listeners: (event: string) => number;
}

const clone = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));

// The token vault: a blob names the key generation it was made under, which a test can replace, and
// encryption that a test can make fail.
function fakeVault(): { vault: FakeHost['vault']; handlers: Record<string, Handler> } {
  let keyGeneration = 1;
  let nonce = 0;
  const vault = {
    replaceKey: () => void keyGeneration++,
    failEncrypt: false,
  };
  const handlers: Record<string, Handler> = {
    encrypt_token: ({ token }) => {
      if (vault.failEncrypt) throw new Error('Coffre local indisponible');
      nonce++;
      return JSON.stringify({
        v: 1,
        nonce: Buffer.from(`nonce-${nonce}`).toString('base64'),
        ciphertext: Buffer.from(`${keyGeneration}:${String(token)}`).toString('base64'),
      });
    },
    decrypt_token: ({ encrypted }) => {
      let clear: string;
      try {
        const blob = JSON.parse(String(encrypted)) as { ciphertext: string };
        clear = Buffer.from(blob.ciphertext, 'base64').toString('utf8');
      } catch {
        throw new Error('Jeton chiffré illisible');
      }
      const colon = clear.indexOf(':');
      if (clear.slice(0, colon) !== String(keyGeneration)) throw new Error('Déchiffrement impossible');
      return clear.slice(colon + 1);
    },
  };
  return { vault, handlers };
}

export function createFakeHost(options: FakeHostOptions = {}): FakeHost {
  const store = new Map<string, unknown>(Object.entries(clone(options.file ?? {})));
  const calls: FakeHost['calls'] = [];
  const windowLog: string[] = [];
  const openerLog: string[] = [];
  const subscriptions = new Map<number, string>();
  let nextEventId = 1;
  const { vault, handlers: vaultHandlers } = fakeVault();

  const builtIn: Record<string, Handler> = {
    'plugin:store|load': () => 1,
    'plugin:store|get': ({ key }) => {
      const k = String(key);
      return store.has(k) ? [clone(store.get(k)), true] : [null, false];
    },
    'plugin:store|set': ({ key, value }) => void store.set(String(key), clone(value)),
    'plugin:store|has': ({ key }) => store.has(String(key)),
    'plugin:store|delete': ({ key }) => store.delete(String(key)),
    'plugin:store|keys': () => [...store.keys()],
    'plugin:store|save': () => undefined,
    'plugin:event|listen': ({ event }) => {
      const id = nextEventId++;
      subscriptions.set(id, String(event));
      return id;
    },
    'plugin:event|unlisten': ({ eventId }) => void subscriptions.delete(Number(eventId)),
    'plugin:app|version': () => options.appVersion ?? '2.0.10',
    'plugin:shell|open': ({ path }) => void openerLog.push(String(path)),
    ...vaultHandlers,
  };
  for (const name of ['show', 'minimize', 'toggle_maximize', 'internal_toggle_maximize', 'close', 'start_dragging']) {
    builtIn[`plugin:window|${name}`] = () => void windowLog.push(name);
  }
  const table = new Map<string, Handler>(Object.entries({ ...(options.bare ? {} : builtIn), ...options.handlers }));

  const host: FakeHost = {
    calls,
    windowLog,
    openerLog,
    file: () => Object.fromEntries([...store.entries()].map(([k, v]) => [k, clone(v)])),
    vault,
    handle: (cmd, handler) => void table.set(cmd, handler),
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args: clone(args) });
      const handler = table.get(cmd);
      // Refused the way the host refuses a command it does not know or grant.
      if (!handler) throw new Error(`Command ${cmd} not allowed by ACL`);
      return await handler(args);
    },
    emit(event, payload) {
      if ([...subscriptions.values()].includes(event)) host.deliver(event, clone(payload));
    },
    deliver: () => undefined,
    listeners: (event) => [...subscriptions.values()].filter((e) => e === event).length,
  };
  return host;
}
