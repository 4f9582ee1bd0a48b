import { format, isValid, parseISO } from "date-fns";
import { currentDateLocale } from "../i18n/locale";

/** Parses an RFC 3339 text; null when it is absent or unreadable. */
export function parseDateTime(text: string | null | undefined): Date | null {
  if (!text) return null;
  const d = parseISO(text);
  return isValid(d) ? d : null;
}

/**
 * Formats a date-time text in local time with a date-fns pattern in the
 * interface language ("MM-dd HH:mm", "yyyy-MM-dd"); empty when unreadable.
 */
export function formatDateTime(text: string | null | undefined, pattern: string): string {
  const d = parseDateTime(text);
  return d ? format(d, pattern, { locale: currentDateLocale() }) : "";
}

/** Today's local date as "YYYY-MM-DD". */
export function todayLocal(now: Date = new Date()): string {
  return format(now, "yyyy-MM-dd");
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
