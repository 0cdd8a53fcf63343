// Puts a fake host behind the page's bridge global in a jsdom test.
import { HOST_EVENT_NAME, type OrvexIpc } from '../host';
import { createFakeHost, type FakeHost, type FakeHostOptions } from './fakeHost';

export function installFakeHost(options: FakeHostOptions = {}): FakeHost & { remove: () => void } {
  const host = createFakeHost(options);
  const ipc: OrvexIpc = {
    invoke: (cmd, args) => host.invoke(cmd, args),
    dispatch(event, payload) {
      window.dispatchEvent(new CustomEvent(HOST_EVENT_NAME, { detail: { event, payload } }));
    },
  };
  host.deliver = (event, payload) => ipc.dispatch(event, payload);
  window.__ORVEX_IPC__ = ipc;
  return Object.assign(host, {
    remove: () => {
      delete window.__ORVEX_IPC__;
    },
  });
}
