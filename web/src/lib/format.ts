// Formatting rules shared by the screens: scores, durations, ISO weeks,
// standard working time and the width of soul notes.
import { lookup, type Locale } from "../i18n/translate";
import type { WorkScheduleData } from "../api/types";

export const MINUTES_PER_DAY = 480;
export const MINUTES_PER_WEEK = 2400;
export const SOUL_NOTE_MAX_WIDTH = 60;

/** Whole numbers as integers, anything else rounded to one decimal. */
export function formatScore(n: number): string {
  if (Number.isInteger(n)) return String(n);
  return String(Math.round(n * 10) / 10);
}

/** Halves round up; negative results count as 0. */
const roundMinutes = (m: number) => Math.max(0, Math.floor(m + 0.5));

/** Duration with 480-minute days: "1d 1h 5min" or "1天1小时5分". */
export function formatMinutes(minutes: number, locale: Locale | string = "en"): string {
  const zh = locale === "zh-CN";
  const unit = (key: string) => lookup(zh ? "zh-CN" : "en", `units.${key}`);
  const n = roundMinutes(minutes);
  const days = Math.floor(n / MINUTES_PER_DAY);
  const hours = Math.floor((n % MINUTES_PER_DAY) / 60);
  const mins = n % 60;
  const parts: string[] = [];
  if (days) parts.push(`${days}${unit("day")}`);
  if (hours) parts.push(`${hours}${unit("hour")}`);
  if (mins) parts.push(`${mins}${unit("minute")}`);
  if (parts.length === 0) return `0${unit("minute")}`;
  return parts.join(zh ? "" : " ");
}

/** ISO week key of a local date, e.g. "2025-W01". */
export function isoWeekKey(d: Date): string {
  const thursday = new Date(d.getFullYear(), d.getMonth(), d.getDate() - ((d.getDay() + 6) % 7) + 3);
  const year = thursday.getFullYear();
  const jan1 = new Date(year, 0, 1);
  const firstThursday = new Date(year, 0, 1 + ((4 - jan1.getDay() + 7) % 7));
  const week = Math.floor(wholeDaysBetween(firstThursday, thursday) / 7) + 1;
  return `${year}-W${String(week).padStart(2, "0")}`;
}

/** Calendar days between two local midnights, immune to daylight-saving shifts. */
function wholeDaysBetween(from: Date, to: Date): number {
  const a = Date.UTC(from.getFullYear(), from.getMonth(), from.getDate());
  const b = Date.UTC(to.getFullYear(), to.getMonth(), to.getDate());
  return Math.round((b - a) / 86_400_000);
}

/** Whole percent of a standard day or week; no upper bound. */
export function percentOfStandard(minutes: number, kind: "day" | "week", standard?: number | null): number {
  const n = roundMinutes(minutes);
  const base = standard && standard > 0 ? standard : kind === "day" ? MINUTES_PER_DAY : MINUTES_PER_WEEK;
  return Math.round((n / base) * 100);
}

/** "HH:MM" (after trimming) to minutes after midnight, or null. */
export function parseHHMM(text: string): number | null {
  const m = /^(\d{2}):(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const hour = Number(m[1]);
  const minute = Number(m[2]);
  if (hour > 23 || minute > 59) return null;
  return hour * 60 + minute;
}

/**
 * A typed time as the app stores it, "HH:MM" on the 24-hour clock: "9:00"
 * and "0900" become "09:00". Null when the text is no time of day.
 */
export function tidyTimeText(text: string): string | null {
  const m = /^(\d{1,2}):?(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const tidy = `${m[1].padStart(2, "0")}:${m[2]}`;
  return parseHHMM(tidy) === null ? null : tidy;
}

export interface StandardMinutes {
  dayMinutes: number;
  weekMinutes: number;
}

/** The standard day and week of a work schedule; 480 and 2,400 without one. */
export function scheduleMinutes(schedule: WorkScheduleData | null | undefined): StandardMinutes {
  if (!schedule || !Array.isArray(schedule.workdays) || schedule.workdays.length !== 7) {
    return { dayMinutes: MINUTES_PER_DAY, weekMinutes: MINUTES_PER_WEEK };
  }
  const start = parseHHMM(schedule.start ?? "");
  const end = parseHHMM(schedule.end ?? "");
  const dayMinutes = start !== null && end !== null && end > start ? end - start : MINUTES_PER_DAY;
  const workdays = schedule.workdays.filter((d) => d === true).length;
  return { dayMinutes, weekMinutes: workdays > 0 ? dayMinutes * workdays : MINUTES_PER_WEEK };
}

/** Display width: 1 per ASCII character, 2 per any other code point. */
export function soulNoteWidth(text: string): number {
  let width = 0;
  for (const ch of text) width += ch.codePointAt(0)! < 128 ? 1 : 2;
  return width;
}

/** Leading and trailing spaces count in the width shown, not in validity. */
export function isValidSoulNote(text: string): boolean {
  const trimmed = text.trim();
  return trimmed.length > 0 && soulNoteWidth(trimmed) <= SOUL_NOTE_MAX_WIDTH;
}
