// The date of the last automatic update check, kept in the web view's local
// storage so that it asks at most once per UTC day across starts.
export const LAST_CHECK_KEY = "kv-last-update-check";

/** "YYYY-MM-DD" of `now` in UTC. */
export function utcDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

/** Null when nothing is stored or the storage cannot be read. */
export function readLastCheck(): string | null {
  try {
    return localStorage.getItem(LAST_CHECK_KEY);
  } catch {
    return null;
  }
}

export function writeLastCheck(date: string): void {
  try {
    localStorage.setItem(LAST_CHECK_KEY, date);
  } catch {
    // Then the next start asks again; nothing worse.
  }
}
