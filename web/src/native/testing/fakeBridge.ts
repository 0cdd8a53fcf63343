// The bare bridge of the fake host: only the commands a test hands it, for the bridge's own tests.
import { createFakeHost, type Handler } from './fakeHost';
import { installFakeHost } from './installFakeHost';

export type { Handler };

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  handle: (cmd: string, handler: Handler) => void;
  emit: (event: string, payload: unknown) => void;
  remove: () => void;
}

// Commands without a handler are refused the way the host refuses an ungranted one.
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const host = installFakeHost({ bare: true, handlers });
  return { calls: host.calls, handle: host.handle, emit: host.deliver, remove: host.remove };
}

// The fake host's token vault alone: every encryption gives a new text (fresh nonce).
export function fakeVaultHandlers(): Record<string, Handler> {
  const host = createFakeHost();
  return {
    encrypt_token: (args) => host.invoke('encrypt_token', args),
    decrypt_token: (args) => host.invoke('decrypt_token', args),
  };
}
