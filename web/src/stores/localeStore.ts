import { create } from "zustand";
import { api } from "../api/api";
import { applyLocale, readSystemLocale } from "../i18n/locale";
import {
  isLanguageMode,
  localeFromText,
  loadDictionary,
  makeTranslator,
  type LanguageMode,
  type Locale,
  type Translate,
} from "../i18n/translate";

interface LocaleState {
  locale: Locale;
  mode: LanguageMode;
  ready: boolean;
  t: Translate;
  init: () => Promise<void>;
  setMode: (mode: LanguageMode) => Promise<void>;
}

/** The language the mode stands for, with its dictionary at hand. */
async function resolveLocale(mode: LanguageMode): Promise<Locale> {
  const locale = mode === "auto" ? localeFromText(await readSystemLocale()) : mode;
  await loadDictionary(locale);
  return locale;
}

export const useLocaleStore = create<LocaleState>((set) => ({
  locale: "en",
  mode: "auto",
  ready: false,
  t: makeTranslator("en"),
  init: async () => {
    let mode: LanguageMode = "auto";
    try {
      const stored = await api.settings.getLanguage();
      if (isLanguageMode(stored)) mode = stored;
    } catch {
      // An unreadable setting means "auto".
    }
    const locale = await resolveLocale(mode);
    applyLocale(locale);
    set({ locale, mode, ready: true, t: makeTranslator(locale) });
  },
  setMode: async (mode) => {
    try {
      await api.settings.setLanguage(mode);
    } catch {
      // The choice still applies until the program ends.
    }
    const locale = await resolveLocale(mode);
    applyLocale(locale);
    set({ locale, mode, t: makeTranslator(locale) });
  },
}));

/** The translate function of the language in force; redraws on a change. */
export const useT = (): Translate => useLocaleStore((s) => s.t);
