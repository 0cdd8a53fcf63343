// A stand-in for the launcher's injected bridge, for tests.
import { HOST_EVENT_NAME, type OrvexIpc } from '../host';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  handle(cmd: string, handler: Handler): void;
  emit(event: string, payload: unknown): void;
  remove(): void;
}

// Commands without a handler are refused the way the host refuses an ungranted one.
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const calls: FakeBridge['calls'] = [];
  const ipc: OrvexIpc = {
    invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      const handler = table.get(cmd);
      if (!handler) return Promise.reject(new Error(`Command ${cmd} not allowed by ACL`));
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    dispatch(event, payload) {
      window.dispatchEvent(new CustomEvent(HOST_EVENT_NAME, { detail: { event, payload } }));
    },
  };
  window.__ORVEX_IPC__ = ipc;
  return {
    calls,
    handle: (cmd, handler) => void table.set(cmd, handler),
    emit: (event, payload) => ipc.dispatch(event, payload),
    remove: () => {
      delete window.__ORVEX_IPC__;
    },
  };
}

// A token vault whose every encryption gives a new text, as the host's does with fresh nonces.
export function fakeVaultHandlers(): Record<string, Handler> {
  let nonce = 0;
  return {
    encrypt_token: ({ token }) => JSON.stringify({ nonce: String(++nonce), ciphertext: `enc:${String(token)}` }),
    decrypt_token: ({ encrypted }) => {
      const blob = JSON.parse(String(encrypted)) as { ciphertext: string };
      if (!blob.ciphertext.startsWith('enc:')) throw new Error('Jeton chiffré illisible');
      return blob.ciphertext.slice(4);
    },
  };
}
