import { afterEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { AiConfigView, ImportPreview } from "../../api/types";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { useThemeStore } from "../../stores/themeStore";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { SettingsPage } from "./SettingsPage";

afterEach(() => {
  useLocaleStore.setState({ locale: "en", mode: "auto", t: makeTranslator("en") });
});

const defaults: AiConfigView = { hasApiKey: false, baseUrl: "https://api.deepseek.com", model: "deepseek-chat", provider: "openai_compatible" };

const preview: ImportPreview = { projects: 3, tasks: 12, reports: 2, logs: 1, newProjects: 1, newTasks: 5, newReports: 0, newLogs: 1 };
const stats = { projectsCreated: 1, projectsUpdated: 2, tasksCreated: 5, tasksUpdated: 7, reportsCreated: 0, reportsUpdated: 2, logsCreated: 1, logsUpdated: 0 };

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

async function setup(replies: Record<string, unknown | Responder> = {}): Promise<FakeBridge> {
  const fake = installFakeBridge({ get_deepseek_config: defaults, ...replies });
  render(<SettingsPage />);
  await settle();
  return fake;
}

const field = (name: string) => document.querySelector(`input[name=${name}]`) as HTMLInputElement;
const aiCard = () => within(screen.getByTestId("ai-card"));
const presetButton = () => aiCard().getAllByRole("button")[0];
const callsOf = (fake: FakeBridge, name: string) => fake.calls.filter((c) => c.name === name).map((c) => c.args);

function pickPreset(label: string) {
  fireEvent.click(presetButton());
  fireEvent.click(screen.getByRole("option", { name: label }));
}

describe("SettingsPage AI provider", () => {
  it("a stored configuration that matches no preset opens as Custom with the stored values", async () => {
    await setup({ get_deepseek_config: { hasApiKey: true, baseUrl: "https://api.openai.com/v1", model: "gpt-4.1", provider: "openai_compatible" } });
    expect(presetButton().textContent).toBe("Custom (OpenAI-compatible)");
    expect(field("baseUrl").value).toBe("https://api.openai.com/v1");
    expect(field("model").value).toBe("gpt-4.1");
    expect(field("apiKey").value).toBe("");
    expect(field("apiKey").placeholder).toBe("Configured — leave empty to keep the current key");
    expect(field("apiKey").type).toBe("password");
    expect(field("apiKey").autocomplete).toBe("off");
  });

  it("a preset fills the form but never the key; Custom empties the URL and the model", async () => {
    const fake = await setup({ set_deepseek_config: null });
    expect(presetButton().textContent).toBe("DeepSeek");
    expect(field("apiKey").placeholder).toBe("sk-…");
    fireEvent.change(field("apiKey"), { target: { value: "sk-new" } });
    pickPreset("Anthropic Claude");
    expect([field("baseUrl").value, field("model").value, field("apiKey").value]).toEqual([
      "https://api.anthropic.com/v1",
      "claude-sonnet-4-5",
      "sk-new",
    ]);
    pickPreset("Custom (OpenAI-compatible)");
    expect([field("baseUrl").value, field("model").value]).toEqual(["", ""]);

    // Saved empty, the back end stores its defaults; the list still says Custom.
    fireEvent.click(aiCard().getByTestId("ai-save"));
    await settle();
    expect(callsOf(fake, "set_deepseek_config")).toEqual([
      { input: { apiKey: "sk-new", baseUrl: "", model: "", provider: "openai_compatible" } },
    ]);
    expect([field("baseUrl").value, field("model").value, field("apiKey").value]).toEqual([
      "https://api.deepseek.com",
      "deepseek-chat",
      "",
    ]);
    expect(presetButton().textContent).toBe("Custom (OpenAI-compatible)");
    expect(screen.getByTestId("ai-message").textContent).toBe("Saved");
  });

  it.each([
    ["an empty key field", ""],
    ["a key field of blanks", "   "],
  ])("saving with %s keeps the stored key", async (_name, typed) => {
    let stored = false;
    const fake = await setup({
      get_deepseek_config: () => ({ ...defaults, hasApiKey: stored }),
      set_deepseek_config: (args: Record<string, unknown>) => {
        stored ||= typeof (args.input as { apiKey?: string | null }).apiKey === "string";
        return null;
      },
    });
    fireEvent.change(field("apiKey"), { target: { value: "sk-first" } });
    fireEvent.click(aiCard().getByTestId("ai-save"));
    await settle();
    expect(field("apiKey").placeholder).toBe("Configured — leave empty to keep the current key");

    fireEvent.change(field("apiKey"), { target: { value: typed } });
    fireEvent.click(aiCard().getByTestId("ai-save"));
    await settle();
    expect(callsOf(fake, "set_deepseek_config").map((a) => (a.input as { apiKey: unknown }).apiKey)).toEqual(["sk-first", null]);
    expect(field("apiKey").placeholder).toBe("Configured — leave empty to keep the current key");
  });

  it("a failed save keeps what was typed and shows the translated error", async () => {
    await setup({ set_deepseek_config: fail("settings.sqlite") });
    fireEvent.change(field("apiKey"), { target: { value: "sk-typed" } });
    fireEvent.change(field("model"), { target: { value: "my-model" } });
    fireEvent.click(aiCard().getByTestId("ai-save"));
    await settle();
    expect(screen.getByTestId("ai-message").textContent).toBe("Database error.");
    expect(screen.getByTestId("ai-message").dataset.kind).toBe("err");
    expect([field("apiKey").value, field("model").value]).toEqual(["sk-typed", "my-model"]);
    expect((aiCard().getByTestId("ai-save") as HTMLButtonElement).disabled).toBe(false);
  });

  it.each<[string, unknown, string, string]>([
    ["success shows the reply as it comes", "连接成功，API 可用", "ok", "连接成功，API 可用"],
    ["no key", fail("ai.no_api_key"), "err", "No AI interface configured yet. Add your API key in Settings first."],
    ["a detail text stays as it is", fail("ai.request: connection refused"), "err", "ai.request: connection refused"],
  ])("connection test: %s", async (_name, reply, kind, text) => {
    const fake = await setup({ test_deepseek_connection: reply });
    fireEvent.click(aiCard().getByTestId("ai-test"));
    await settle();
    expect(callsOf(fake, "test_deepseek_connection")).toEqual([{}]);
    expect(screen.getByTestId("ai-message").dataset.kind).toBe(kind);
    expect(screen.getByTestId("ai-message").textContent).toBe(text);
  });

  it("a save and a test run side by side, each disabling only its own button", async () => {
    const save = deferred<null>();
    const test = deferred<string>();
    await setup({ set_deepseek_config: () => save.promise, test_deepseek_connection: () => test.promise });
    fireEvent.click(aiCard().getByTestId("ai-save"));
    fireEvent.click(aiCard().getByTestId("ai-test"));
    await settle();
    expect(aiCard().getByTestId("ai-save").textContent).toBe("Saving…");
    expect(aiCard().getByTestId("ai-test").textContent).toBe("Testing…");
    expect((aiCard().getByTestId("ai-save") as HTMLButtonElement).disabled).toBe(true);
    test.resolve("ok");
    await settle();
    expect((aiCard().getByTestId("ai-test") as HTMLButtonElement).disabled).toBe(false);
    expect((aiCard().getByTestId("ai-save") as HTMLButtonElement).disabled).toBe(true);
    save.resolve(null);
    await settle();
    expect((aiCard().getByTestId("ai-save") as HTMLButtonElement).disabled).toBe(false);
  });

  it("an unreadable configuration shows the translated error in Chinese", async () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    await setup({ get_deepseek_config: fail("settings.sqlite") });
    expect(screen.getByTestId("ai-message").textContent).toBe("数据库错误");
  });
});

describe("SettingsPage language and colour mode", () => {
  it("switches the language through the store and the colour mode on the page", async () => {
    const fake = await setup({ set_language: null });
    useThemeStore.getState().setTheme("light");
    const language = within(screen.getByTestId("language-card"));
    fireEvent.click(language.getByRole("button"));
    fireEvent.click(screen.getByRole("option", { name: "简体中文" }));
    await settle();
    expect(callsOf(fake, "set_language")).toEqual([{ lang: "zh-CN" }]);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("设置");

    const theme = within(screen.getByTestId("theme-card"));
    fireEvent.click(theme.getByRole("button"));
    fireEvent.click(screen.getByRole("option", { name: "深色" }));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("kelvarion-theme")).toBe("dark");
    expect(theme.getByRole("button").textContent).toBe("深色");
    useThemeStore.getState().setTheme("light");
  });
});

describe("SettingsPage data", () => {
  const message = () => screen.queryByTestId("data-message");
  const click = (id: string) => fireEvent.click(screen.getByTestId(id));

  it.each<[string, unknown, string | null]>([
    ["a saved export names its file", "/home/me/Kelvarion-backup-20250303-093005.zip", "Exported to: /home/me/Kelvarion-backup-20250303-093005.zip"],
    ["a cancelled save dialog shows nothing", null, null],
    ["a failure shows the back end's text unchanged", fail("文件读写失败: Permission denied"), "文件读写失败: Permission denied"],
  ])("%s", async (_name, reply, text) => {
    await setup({ export_data: reply });
    click("export-data");
    await settle();
    expect(message()?.textContent ?? null).toBe(text);
  });

  it("the three buttons are disabled while an export runs", async () => {
    const exported = deferred<string | null>();
    const fake = await setup({ export_data: () => exported.promise });
    click("export-data");
    click("export-data");
    await settle();
    for (const id of ["export-data", "import-data", "clear-data"]) {
      expect((screen.getByTestId(id) as HTMLButtonElement).disabled).toBe(true);
    }
    exported.resolve(null);
    await settle();
    expect(callsOf(fake, "export_data")).toHaveLength(1);
    expect((screen.getByTestId("import-data") as HTMLButtonElement).disabled).toBe(false);
  });

  it("a cancelled file picker shows nothing and opens no dialog", async () => {
    const fake = await setup({ pick_backup_file: null });
    click("import-data");
    await settle();
    expect(fake.namesCalled()).not.toContain("preview_import");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()).toBeNull();
  });

  it.each([
    ["the preview", { pick_backup_file: "/tmp/x.zip", preview_import: fail("不是有效的备份文件: 缺少 data.json") }, "不是有效的备份文件: 缺少 data.json"],
    ["the picker", { pick_backup_file: fail("dialog failed") }, "dialog failed"],
  ])("a failure of %s shows its text and no dialog", async (_name, replies, text) => {
    await setup(replies);
    click("import-data");
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()?.textContent).toBe(text);
  });

  it.each(["merge", "replace"] as const)("previews the archive, then imports at once with %s", async (mode) => {
    const fake = await setup({ pick_backup_file: "/tmp/b.zip", preview_import: preview, import_data: stats });
    click("import-data");
    await settle();
    expect(callsOf(fake, "preview_import")).toEqual([{ path: "/tmp/b.zip" }]);
    const dialog = within(screen.getByRole("dialog"));
    const rows = dialog.getAllByRole("row").map((r) => Array.from(r.children).map((c) => c.textContent));
    expect(rows).toEqual([
      ["Type", "In file", "New"],
      ["Projects", "3", "1"],
      ["Tasks", "12", "5"],
      ["Analysis reports", "2", "0"],
      ["Review logs", "1", "1"],
    ]);
    expect(dialog.getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual(["Close", "Cancel", "Replace", "Merge"]);
    fireEvent.click(dialog.getByRole("button", { name: mode === "merge" ? "Merge" : "Replace" }));
    await settle();
    expect(callsOf(fake, "import_data")).toEqual([{ path: "/tmp/b.zip", mode }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()?.textContent).toBe(
      "Import complete: projects +1/updated 2; tasks +5/updated 7; reports +0/updated 2; logs +1/updated 0.(Switch to another page to see the imported data.)",
    );
  });

  it("a failed import closes the dialog and shows the text; cancel and Escape drop the preview", async () => {
    const fake = await setup({ pick_backup_file: "/tmp/b.zip", preview_import: preview, import_data: fail("数据库错误: UNIQUE constraint failed: projects.id") });
    click("import-data");
    await settle();
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    click("import-data");
    await settle();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.namesCalled()).not.toContain("import_data");

    click("import-data");
    await settle();
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Replace" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()?.textContent).toBe("数据库错误: UNIQUE constraint failed: projects.id");
    expect(message()?.dataset.kind).toBe("err");
  });

  it("clearing needs the exact confirm word; closing empties the field", async () => {
    const fake = await setup({ clear_all_data: null });
    click("clear-data");
    const dialog = () => within(screen.getByRole("dialog"));
    const input = () => dialog().getByPlaceholderText("Kelvarion") as HTMLInputElement;
    const confirm = () => dialog().getByRole("button", { name: "Clear data" }) as HTMLButtonElement;
    expect(dialog().getByText("Type Kelvarion to confirm:")).toBeTruthy();
    expect(document.activeElement).toBe(input());
    for (const typed of ["kelvarion", " Kelvarion", "Kelvarion "]) {
      fireEvent.change(input(), { target: { value: typed } });
      expect(confirm().disabled).toBe(true);
    }
    fireEvent.change(input(), { target: { value: "Kelvarion" } });
    expect(confirm().disabled).toBe(false);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    click("clear-data");
    expect(input().value).toBe("");
    fireEvent.change(input(), { target: { value: "Kelvarion" } });
    fireEvent.click(confirm());
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(callsOf(fake, "clear_all_data")).toEqual([{}]);
    expect(message()?.textContent).toBe("All data cleared; the default project has been recreated.");
  });

  it("a failed clear shows the back end's text unchanged", async () => {
    await setup({ clear_all_data: fail("数据库错误: database is locked") });
    click("clear-data");
    const dialog = within(screen.getByRole("dialog"));
    fireEvent.change(dialog.getByPlaceholderText("Kelvarion"), { target: { value: "Kelvarion" } });
    fireEvent.click(dialog.getByRole("button", { name: "Clear data" }));
    await settle();
    expect(message()?.textContent).toBe("数据库错误: database is locked");
  });
});
