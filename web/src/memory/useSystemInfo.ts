import { useEffect, useState } from 'react';
import type { SystemInfo } from '../native';
import { readSystemInfo } from './systemInfo';

// The machine's figures for a page; null until read. An answer after unmount is dropped.
export function useSystemInfo(): SystemInfo | null {
  const [system, setSystem] = useState<SystemInfo | null>(null);
  useEffect(() => {
    let current = true;
    void readSystemInfo().then((info) => current && setSystem(info));
    return () => {
      current = false;
    };
  }, []);
  return system;
}
