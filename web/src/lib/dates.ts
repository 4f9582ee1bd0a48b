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
