// The interface language in force outside React: the date library's locale
// and the page's lang attribute.
import type { Locale as DateLocale } from "date-fns";
import { enUS, zhCN } from "date-fns/locale";
import { api } from "../api/api";
import type { Locale } from "./translate";

let dateLocale: DateLocale = enUS;

/** The date-fns locale of the interface language. */
export function currentDateLocale(): DateLocale {
  return dateLocale;
}

export function applyLocale(locale: Locale): void {
  dateLocale = locale === "zh-CN" ? zhCN : enUS;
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
