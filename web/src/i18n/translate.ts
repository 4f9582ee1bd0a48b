import { errorText } from "../api/invoke";
import { en } from "./en";

export type Locale = "en" | "zh-CN";
export type LanguageMode = "auto" | Locale;
export type Dictionary = Readonly<Record<string, string>>;
export type TranslateVars = Readonly<Record<string, string | number>>;
export type Translate = (key: string, vars?: TranslateVars) => string;

/**
 * The dictionaries at hand. English comes with the page, as every other
 * language falls back to it; the Chinese one is fetched when it is first
 * chosen (loadDictionary), before any text is drawn in it.
 */
export const DICTIONARIES: Partial<Record<Locale, Dictionary>> = { en };

/** Fetches the language's dictionary unless it is at hand already. */
export async function loadDictionary(locale: Locale): Promise<void> {
  if (DICTIONARIES[locale]) return;
  DICTIONARIES[locale] = (await import("./zh-CN")).zhCN;
}

const PLACEHOLDER = /\{(\w+)\}/g;
const has = (dict: Dictionary, key: string) => Object.prototype.hasOwnProperty.call(dict, key);

/** Fills every "{name}" that vars holds, in one pass; unknown placeholders stay. */
export function fill(text: string, vars?: TranslateVars): string {
  if (!vars) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(vars, name) ? String(vars[name]) : whole,
  );
}

/** The locale's text, else the English one, else the key itself. */
export function lookup(locale: Locale, key: string): string {
  const dict = DICTIONARIES[locale];
  if (dict && has(dict, key)) return dict[key];
  if (has(en, key)) return en[key];
  return key;
}

export function makeTranslator(locale: Locale): Translate {
  return (key, vars) => fill(lookup(locale, key), vars);
}

/** "zh-CN" for any text that begins with "zh" (any case), "en" otherwise. */
export function localeFromText(text?: string | null): Locale {
  return typeof text === "string" && text.toLowerCase().startsWith("zh") ? "zh-CN" : "en";
}

export function isLanguageMode(value: unknown): value is LanguageMode {
  return value === "auto" || value === "en" || value === "zh-CN";
}

/**
 * Turns a back-end error into the text to show: a dotted code that the
 * English dictionary knows under "errors." is translated; every other text
 * (a Chinese sentence, a code with ": " and a detail) is shown unchanged.
 */
export function translateError(t: Translate, error: unknown): string {
  const text = errorText(error);
  if (text.includes(".") && has(en, "errors." + text)) return t("errors." + text);
  return text;
}
