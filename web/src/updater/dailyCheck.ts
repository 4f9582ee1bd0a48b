import { readLastCheck, utcDate, writeLastCheck } from "./lastCheck";
import { useUpdaterStore } from "./updaterStore";

/**
 * The automatic check at start: at most once per UTC day, and only where
 * updates install in the program. The date is stored before the check, so a
 * failed or declined check is not repeated that day. True when an update was
 * found, for the confirmation dialog.
 */
export async function runDailyCheck(now: Date = new Date()): Promise<boolean> {
  const store = useUpdaterStore.getState();
  await store.init();
  if (useUpdaterStore.getState().capability !== "full") return false;
  const today = utcDate(now);
  if (readLastCheck() === today) return false;
  writeLastCheck(today);
  return store.check();
}
