// A store's hydration may be asked for by more than one caller (the page's start and `App`): every
// caller shares the one read while it runs, and once the store is initialised a further call reads
// nothing again, so a change made since is never overwritten by the stored value. A read that
// failed leaves the store uninitialised; the next call tries again.
export function sharedHydration(initialized: () => boolean, read: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | undefined;
  return () => {
    if (running) return running;
    if (initialized()) return Promise.resolve();
    const current = read().finally(() => {
      if (running === current) running = undefined;
    });
    running = current;
    return current;
  };
}
