// Numbers and groups of the Achievements screen.
import { differenceInCalendarDays } from "date-fns";
import type { AchievementView } from "../../api/types";
import { parseDateTime } from "../../lib/dates";

/** Display order of the achievement categories. */
export const ACHIEVEMENT_CATEGORIES = ["start", "milestone", "habit", "depth"] as const;

const oneDecimal = (value: number) => (Math.round(value * 10) / 10).toFixed(1);

/**
 * Text of a progress number. Hours below 10 keep one decimal, and a value
 * just short of 10 reads 9.9 so that a locked achievement never shows its
 * target as reached.
 */
export function formatProgressValue(kind: string, value: number): string {
  if (kind === "hours") {
    if (value >= 10) return String(Math.round(value));
    const text = oneDecimal(value);
    return Number(text) >= 10 ? "9.9" : text;
  }
  if (kind === "score") return Number.isInteger(value) ? String(value) : oneDecimal(value);
  return String(Math.round(value));
}

/** Fill of a progress bar in percent, held between 0 and 100. */
export function progressPercent(current: number, target: number): number {
  if (!(target > 0)) return 0;
  const percent = (current / target) * 100;
  if (Number.isNaN(percent)) return 0;
  return Math.min(100, Math.max(0, percent));
}

export interface AchievementGroup {
  category: string;
  items: AchievementView[];
}

/** The entries of each category in list order; empty categories are left out. */
export function groupByCategory(list: readonly AchievementView[]): AchievementGroup[] {
  return ACHIEVEMENT_CATEGORIES.map((category) => ({
    category,
    items: list.filter((a) => a.category === category),
  })).filter((group) => group.items.length > 0);
}

/** Whole local days from the launch to today, or null when unreadable. */
export function daysLive(launchedAt: string, now: Date = new Date()): number | null {
  const launched = parseDateTime(launchedAt);
  return launched ? differenceInCalendarDays(now, launched) : null;
}

/** The key and values of the "live for" text of a number of days. */
export function daysLiveText(days: number): [string, { count: number }?] {
  if (days <= 0) return ["achievements.liveToday"];
  if (days === 1) return ["achievements.oneDayLive"];
  return ["achievements.daysLive", { count: days }];
}
