import { describe, expect, it } from "vitest";
import { DICTIONARIES, fill, localeFromText, makeTranslator, translateError } from "./translate";

const en = makeTranslator("en");
const zh = makeTranslator("zh-CN");

describe("makeTranslator", () => {
  it.each([
    ["unknown key", en("nope.missing"), "nope.missing"],
    ["no values keeps placeholders", en("common.items"), "{count} items"],
    ["zero is a value", en("common.items", { count: 0 }), "0 items"],
    ["same placeholder twice", en("detail.logMeta", { date: "2025-01-02" }), "Review log 2025-01-02 · generated on 2025-01-02"],
    ["extra values are ignored", en("common.items", { count: 2, other: "x" }), "2 items"],
    ["missing value stays", en("achievements.unlockedCount", { unlocked: 3 }), "3 / {total} unlocked"],
    ["values are not replaced again", en("qor.loggedInAs", { email: "{email}" }), "Logged in as {email}"],
    ["Chinese text", zh("tasks.pending", { count: 4 }), "待办（4）"],
    ["Chinese unknown key", zh("nope.missing"), "nope.missing"],
  ])("%s", (_name, actual, expected) => expect(actual).toBe(expected));

  it("falls back to English when the Chinese text is missing", () => {
    const dict = DICTIONARIES["zh-CN"] as Record<string, string>;
    const saved = dict["common.ok"];
    delete dict["common.ok"];
    try {
      expect(zh("common.ok")).toBe("OK");
    } finally {
      dict["common.ok"] = saved;
    }
  });

  it("fill passes text without vars through", () => expect(fill("{a} {b}")).toBe("{a} {b}"));
});

describe("localeFromText", () => {
  it.each([
    ["zh-TW", "zh-CN"],
    ["zh_CN.UTF-8", "zh-CN"],
    ["ZH-Hans", "zh-CN"],
    ["zh", "zh-CN"],
    ["en-GB", "en"],
    ["ja-JP", "en"],
    ["", "en"],
    [undefined, "en"],
    [null, "en"],
  ])("%j → %s", (text, locale) => expect(localeFromText(text)).toBe(locale));
});

describe("translateError", () => {
  it.each([
    [zh, "ai.no_api_key", "尚未配置 AI 接口，请先在「设置」中配置 API Key"],
    [zh, "webdav.auth_failed", "WebDAV 认证失败，请检查用户名/密码。"],
    [en, "ai.no_api_key", "No AI interface configured yet. Add your API key in Settings first."],
    [en, "settings.invalid_language", "Invalid language setting."],
    [zh, "项目不存在", "项目不存在"],
    [zh, "ai.something_new", "ai.something_new"],
    [en, "ai.request: timeout", "ai.request: timeout"],
    [en, "webdav.status: 503", "webdav.status: 503"],
    [zh, "webdav.status: 409 Conflict", "webdav.status: 409 Conflict"],
    [zh, "webdav.network: connection refused", "webdav.network: connection refused"],
    [en, "数据库错误: disk I/O error", "数据库错误: disk I/O error"],
    [en, "common.ok", "common.ok"], // only "errors." entries translate
  ])("%#: %s", (t, text, shown) => expect(translateError(t, text)).toBe(shown));

  it("shows a non-text failure as text", () => {
    expect(translateError(en, new Error("boom"))).toBe("boom");
    expect(translateError(en, undefined)).toBe("unknown error");
  });
});
