import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fail, installFakeBridge } from "../test/fakeBridge";
import { applyTheme, readInitialTheme, THEME_STORAGE_KEY, useThemeStore } from "./themeStore";
import { useLocaleStore } from "./localeStore";
import { formatDateTime } from "../lib/dates";

function systemPrefersDark(dark: boolean | "throws") {
  Object.defineProperty(window, "matchMedia", {
    configurable: true,
    value: (query: string) => {
      if (dark === "throws") throw new Error("no media queries");
      return { matches: dark && query === "(prefers-color-scheme: dark)" };
    },
  });
}

describe("colour mode", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["stored light, system dark", "light", true, "light"],
    ["stored dark, system light", "dark", false, "dark"],
    ["stored blue, system dark", "blue", true, "dark"],
    ["nothing stored, system dark", null, true, "dark"],
    ["nothing stored, system light", null, false, "light"],
    ["nothing stored, preference unreadable", null, "throws", "light"],
  ] as const)("%s → %s", (_name, stored, dark, expected) => {
    if (stored) localStorage.setItem(THEME_STORAGE_KEY, stored);
    systemPrefersDark(dark);
    expect(readInitialTheme()).toBe(expected);
  });

  it("unavailable storage follows the system, and switching still works", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    systemPrefersDark(true);
    expect(readInitialTheme()).toBe("dark");
    useThemeStore.getState().setTheme("light");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    useThemeStore.getState().setTheme("dark");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(useThemeStore.getState().theme).toBe("dark");
  });

  it("applyTheme sets the class and stores the mode", () => {
    applyTheme("dark");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
    applyTheme("light");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
  });
});

describe("localeStore", () => {
  beforeEach(() => {
    useLocaleStore.setState({ locale: "en", mode: "auto", ready: false });
    document.documentElement.lang = "zh-CN";
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["stored en", { get_language: "en", get_system_locale: "zh_CN.UTF-8" }, "en", "en"],
    ["stored zh-CN", { get_language: "zh-CN", get_system_locale: "en" }, "zh-CN", "zh-CN"],
    ["auto with zh-TW", { get_language: "auto", get_system_locale: "zh-TW" }, "auto", "zh-CN"],
    ["auto with en-GB", { get_language: "auto", get_system_locale: "en-GB" }, "auto", "en"],
    ["auto with ja-JP", { get_language: "auto", get_system_locale: "ja-JP" }, "auto", "en"],
    ["auto with empty text", { get_language: "auto", get_system_locale: "" }, "auto", "en"],
    ["unknown stored value", { get_language: "fr", get_system_locale: "zh_CN.UTF-8" }, "auto", "zh-CN"],
    ["unreadable setting", { get_language: fail("settings.sqlite"), get_system_locale: "zh-CN" }, "auto", "zh-CN"],
  ])("init: %s", async (_name, replies, mode, locale) => {
    installFakeBridge(replies);
    await useLocaleStore.getState().init();
    const s = useLocaleStore.getState();
    expect(s).toMatchObject({ mode, locale, ready: true });
    expect(document.documentElement.lang).toBe(locale);
    expect(s.t("nav.tasks")).toBe(locale === "zh-CN" ? "任务" : "Tasks");
  });

  it.each([
    ["zh-CN", "zh-CN"],
    ["en-US", "en"],
  ])("without a system locale the web view's language %s decides", async (lang, locale) => {
    installFakeBridge({ get_language: "auto", get_system_locale: fail("no such command") });
    vi.spyOn(navigator, "language", "get").mockReturnValue(lang);
    await useLocaleStore.getState().init();
    expect(useLocaleStore.getState().locale).toBe(locale);
  });

  it("setMode stores the choice and switches, even when storing fails", async () => {
    const fake = installFakeBridge({ set_language: fail("settings.sqlite"), get_system_locale: "zh-TW" });
    await useLocaleStore.getState().setMode("en");
    expect(fake.calls).toEqual([{ name: "set_language", args: { lang: "en" } }]);
    expect(useLocaleStore.getState()).toMatchObject({ mode: "en", locale: "en", ready: false });
    await useLocaleStore.getState().setMode("auto");
    expect(useLocaleStore.getState()).toMatchObject({ mode: "auto", locale: "zh-CN" });
    expect(document.documentElement.lang).toBe("zh-CN");
    expect(fake.namesCalled()).toEqual(["set_language", "set_language", "get_system_locale"]);
  });

  it("dates follow the interface language", async () => {
    installFakeBridge({ set_language: null });
    await useLocaleStore.getState().setMode("zh-CN");
    expect(formatDateTime("2025-03-03T12:00:00+00:00", "EEEE")).toBe("星期一");
    await useLocaleStore.getState().setMode("en");
    expect(formatDateTime("2025-03-03T12:00:00+00:00", "EEEE")).toBe("Monday");
    expect(formatDateTime("not a date", "yyyy")).toBe("");
  });
});
