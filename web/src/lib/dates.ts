import { isValid, parseISO } from "date-fns";
import { currentLanguage } from "../i18n/locale";

/** Parses an RFC 3339 text; null when it is absent or unreadable. */
export function parseDateTime(text: string | null | undefined): Date | null {
  if (!text) return null;
  const d = parseISO(text);
  return isValid(d) ? d : null;
}

const pad = (n: number, width: number) => String(n).padStart(width, "0");

// The fields the app's patterns use, in local time. Weekday names come from
// the web view's own calendar data in the interface language, so the first
// screen needs no date library's locale tables.
const FIELDS: Readonly<Record<string, (d: Date) => string>> = {
  yyyy: (d) => pad(d.getFullYear(), 4),
  MM: (d) => pad(d.getMonth() + 1, 2),
  dd: (d) => pad(d.getDate(), 2),
  HH: (d) => pad(d.getHours(), 2),
  mm: (d) => pad(d.getMinutes(), 2),
  ss: (d) => pad(d.getSeconds(), 2),
  EEEE: (d) => new Intl.DateTimeFormat(currentLanguage(), { weekday: "long" }).format(d),
};
const FIELD = /yyyy|MM|dd|HH|mm|ss|EEEE/g;

/** Writes a local date and time with a pattern such as "MM-dd HH:mm"; other characters stay as they are. */
export function formatDate(d: Date, pattern: string): string {
  return pattern.replace(FIELD, (field) => FIELDS[field](d));
}

/**
 * Formats a date-time text in local time with a pattern ("MM-dd HH:mm",
 * "yyyy-MM-dd", "EEEE" for the weekday in the interface language); empty
 * when unreadable.
 */
export function formatDateTime(text: string | null | undefined, pattern: string): string {
  const d = parseDateTime(text);
  return d ? formatDate(d, pattern) : "";
}

/** Today's local date as "YYYY-MM-DD". */
export function todayLocal(now: Date = new Date()): string {
  return formatDate(now, "yyyy-MM-dd");
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local date a "YYYY-MM-DD" text names, or null when the text is no such day (2025-02-30 is none). */
export function parseDateText(text: string): Date | null {
  const m = DATE_TEXT.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(year, month - 1, day);
  // The Date constructor rolls an impossible day over into the next month.
  return d.getFullYear() === year && d.getMonth() === month - 1 && d.getDate() === day ? d : null;
}

/**
 * The 42 days a month's calendar shows: six weeks from Monday, starting with
 * the week that holds the 1st (monthIndex counts from 0 = January).
 */
export function calendarDays(year: number, monthIndex: number): Date[] {
  const first = new Date(year, monthIndex, 1);
  const back = (first.getDay() + 6) % 7;
  return Array.from({ length: 42 }, (_, i) => new Date(year, monthIndex, 1 - back + i));
}
