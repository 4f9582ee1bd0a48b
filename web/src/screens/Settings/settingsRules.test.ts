import { describe, expect, it } from "vitest";
import { makeTranslator } from "../../i18n/translate";
import { AI_PROVIDER_PRESETS, presetById, presetIdFor, saveInput } from "./aiPresets";
import { confirmWordMatches } from "./ClearDataDialog";
import { importSummaryText } from "./DataCard";

describe("AI presets", () => {
  it("nine presets in order, base URLs without a trailing slash", () => {
    expect(AI_PROVIDER_PRESETS.map((p) => p.id)).toEqual([
      "deepseek", "openai", "anthropic", "gemini", "mistral", "openrouter", "groq", "ollama", "custom",
    ]);
    for (const p of AI_PROVIDER_PRESETS) expect(p.baseUrl.endsWith("/")).toBe(false);
    expect(presetById("ollama").baseUrl).toMatch(/^http:\/\/127\.0\.0\.1:11434\/v1$/);
    expect(presetById("custom")).toMatchObject({ baseUrl: "", model: "", provider: "openai_compatible" });
  });

  it.each([
    ["the back end's defaults", { provider: "openai_compatible", baseUrl: "https://api.deepseek.com", model: "deepseek-chat" }, "deepseek"],
    ["Anthropic", { provider: "anthropic", baseUrl: "https://api.anthropic.com/v1", model: "claude-sonnet-4-5" }, "anthropic"],
    ["Anthropic's host with the other wire format", { provider: "openai_compatible", baseUrl: "https://api.anthropic.com/v1", model: "claude-sonnet-4-5" }, "custom"],
    ["a changed model", { provider: "openai_compatible", baseUrl: "https://api.openai.com/v1", model: "gpt-4.1" }, "custom"],
    ["a trailing slash", { provider: "openai_compatible", baseUrl: "https://api.groq.com/openai/v1/", model: "llama-3.3-70b-versatile" }, "custom"],
    ["a local server", { provider: "openai_compatible", baseUrl: "http://127.0.0.1:11434/v1", model: "llama3.1" }, "ollama"],
    ["a provider text the back end kept unchanged", { provider: "other", baseUrl: "https://api.deepseek.com", model: "deepseek-chat" }, "custom"],
  ])("stored %s selects %s", (_name, view, id) => {
    expect(presetIdFor(view)).toBe(id);
  });

  it.each([
    ["an empty key field sends no key", "", null],
    ["blanks only send no key", " \t ", null],
    ["a typed key is trimmed", "  sk-abc  ", "sk-abc"],
  ])("%s", (_name, typed, sent) => {
    const input = saveInput({ apiKey: typed, baseUrl: "  https://x.test/v1 ", model: " m ", provider: "anthropic" });
    expect(input).toEqual({ apiKey: sent, baseUrl: "https://x.test/v1", model: "m", provider: "anthropic" });
  });
});

describe("clear confirmation word", () => {
  it.each([
    ["Kelvarion", true],
    ["kelvarion", false],
    ["KELVARION", false],
    [" Kelvarion", false],
    ["Kelvarion ", false],
    ["Kelvario", false],
    ["", false],
  ])("%j confirms: %s", (typed, ok) => {
    expect(confirmWordMatches(typed, "Kelvarion")).toBe(ok);
  });
});

describe("import summary", () => {
  const stats = { projectsCreated: 1, projectsUpdated: 2, tasksCreated: 3, tasksUpdated: 4, reportsCreated: 5, reportsUpdated: 6, logsCreated: 7, logsUpdated: 8 };
  it("joins the counts and the note without a space", () => {
    expect(importSummaryText(makeTranslator("en"), stats)).toBe(
      "Import complete: projects +1/updated 2; tasks +3/updated 4; reports +5/updated 6; logs +7/updated 8.(Switch to another page to see the imported data.)",
    );
    const zh = importSummaryText(makeTranslator("zh-CN"), stats);
    expect(zh).not.toMatch(/\{\w+\}/);
    expect(zh).toContain("1");
    expect(zh).toContain("8");
  });
});
