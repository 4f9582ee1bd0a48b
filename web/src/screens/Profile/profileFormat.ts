// Texts the Profile screen builds from back-end values.
import type { Locale } from "../../i18n/translate";
import { parseDateTime } from "../../lib/dates";

/** Minutes as hours: whole when whole, else one decimal without a trailing ".0" (450 → "7.5", 500 → "8.3"). */
export function formatHours(minutes: number): string {
  const hours = minutes / 60;
  if (Number.isInteger(hours)) return String(hours);
  const text = hours.toFixed(1);
  return text.endsWith(".0") ? text.slice(0, -2) : text;
}

const intlLocale = (locale: Locale) => (locale === "zh-CN" ? "zh-CN" : "en-US");

/** A device's date-time in local time (numeric year, two-digit month, day, hour and minute), or the text as it came when unreadable. */
export function formatDeviceDate(text: string, locale: Locale): string {
  const d = parseDateTime(text);
  if (!d) return text;
  return new Intl.DateTimeFormat(intlLocale(locale), {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
  }).format(d);
}

/** The local time of day of the quota's reset, two-digit hour and minute, or the text as it came when unreadable. */
export function formatResetTime(text: string, locale: Locale): string {
  const d = parseDateTime(text);
  if (!d) return text;
  return new Intl.DateTimeFormat(intlLocale(locale), { hour: "2-digit", minute: "2-digit" }).format(d);
}

/** The stored local date and time of a WebDAV success to the second: its first 19 characters, "T" made a space. */
export function lastSuccessDate(text: string): string {
  return text.slice(0, 19).replace("T", " ");
}

/** Something shaped like an address: text, one at sign, text, and no spaces. */
export function looksLikeEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+$/.test(text);
}

export const RECOVERY_FILE_NAME = "kel-varion-recovery-code.txt";

/** The recovery-code file, in English whatever the interface language. */
export function recoveryFileText(email: string, code: string): string {
  return [
    "Kelvarion recovery code",
    "",
    `Account: ${email.trim()}`,
    `Recovery code: ${code}`,
    "",
    "Keep this file in a safe place. If you forget your password, this code is the ONLY way to recover your cloud backups.",
    "",
  ].join("\n");
}

/** Saves a text file through the web view's download of a short-lived object URL. */
export function downloadText(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  try {
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}
