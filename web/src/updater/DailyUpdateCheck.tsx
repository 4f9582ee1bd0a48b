/**
 * Runs the daily automatic update check once the language is ready and holds
 * its confirmation dialog. Draws nothing until the updater lands.
 */
export function DailyUpdateCheck() {
  return null;
}
