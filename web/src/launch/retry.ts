import { launchLogs } from '../i18n/launch';
import { errorText } from '../lib/errorText';

// Failures worth another attempt: the network's, not a refusal that would say the same again.
const TRANSIENT = /network|fetch|timeout|ECONNREFUSED|ECONNRESET|ETIMEDOUT|503|502|abort/i;

export async function withRetry<T>(task: () => Promise<T>, retries = 2, baseDelayMs = 1000): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await task();
    } catch (failure) {
      const message = errorText(failure, '');
      if (attempt >= retries || !TRANSIENT.test(message)) throw failure;
      const delay = baseDelayMs * 2 ** attempt;
      console.warn(launchLogs.retry(attempt + 1, retries, delay, message));
      await new Promise((resolve) => setTimeout(resolve, delay));
    }
  }
}
