// The interface language in force outside React: the one dates are written
// in, and the page's lang attribute.
import { api } from "../api/api";
import type { Locale } from "./translate";

let language: Locale = "en";

/** The interface language, for dates written outside React. */
export function currentLanguage(): Locale {
  return language;
}

export function applyLocale(locale: Locale): void {
  language = locale;
  if (typeof document !== "undefined") document.documentElement.lang = locale;
}

/** The system's locale text, else the web view's language, else none. */
export async function readSystemLocale(): Promise<string | undefined> {
  try {
    const text = await api.settings.getSystemLocale();
    if (typeof text === "string") return text;
  } catch {
    // Fall back to the web view's language below.
  }
  try {
    return typeof navigator !== "undefined" && navigator.language ? navigator.language : undefined;
  } catch {
    return undefined;
  }
}
