import { describe, expect, it, vi } from "vitest";
import { api } from "./api";
import { appVersion, getUpdateCapability, openUrl } from "./shell";
import { installFakeBridge } from "../test/fakeBridge";

const input = { projectId: "p", name: "n", description: "", value: "normal", score: 1 } as const;
const pinput = { name: "P", icon: "📁", description: "" };
const data = { enabled: true } as never;

// Every method of the table: how it is called, the command it names and the
// exact argument object it sends.
const CASES: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
  ["tasks.list()", () => api.tasks.list(), "list_tasks", {}],
  ["tasks.list(id)", () => api.tasks.list("p1"), "list_tasks", { projectId: "p1" }],
  ["tasks.list(null)", () => api.tasks.list(null), "list_tasks", { projectId: null }],
  ["tasks.create", () => api.tasks.create(input), "create_task", { input }],
  ["tasks.update", () => api.tasks.update("t1", input), "update_task", { id: "t1", input }],
  ["tasks.remove", () => api.tasks.remove("t1"), "delete_task", { id: "t1" }],
  ["tasks.toggleDone", () => api.tasks.toggleDone("t1", true), "toggle_task_done", { id: "t1", done: true }],
  ["projects.list()", () => api.projects.list(), "list_projects", { includeArchived: false }],
  ["projects.list(true)", () => api.projects.list(true), "list_projects", { includeArchived: true }],
  ["projects.create", () => api.projects.create(pinput), "create_project", { input: pinput }],
  ["projects.update", () => api.projects.update("p1", pinput), "update_project", { id: "p1", input: pinput }],
  ["projects.remove", () => api.projects.remove("p1"), "delete_project", { id: "p1" }],
  ["projects.move", () => api.projects.move("p1", "up"), "move_project", { id: "p1", direction: "up" }],
  ["projects.setCore", () => api.projects.setCore("p1", false), "set_core_project", { id: "p1", core: false }],
  ["projects.launch(date)", () => api.projects.launch("p1", "2025-01-02"), "launch_project", { id: "p1", date: "2025-01-02" }],
  ["projects.launch(null)", () => api.projects.launch("p1", null), "launch_project", { id: "p1", date: null }],
  ["projects.launch()", () => api.projects.launch("p1"), "launch_project", { id: "p1" }],
  ["projects.unlaunch", () => api.projects.unlaunch("p1"), "unlaunch_project", { id: "p1" }],
  ["projects.setLaunchDate", () => api.projects.setLaunchDate("p1", "2025-01-02"), "set_launch_date", { id: "p1", date: "2025-01-02" }],
  ["projects.archive", () => api.projects.archive("p1"), "archive_project", { id: "p1" }],
  ["projects.reactivate", () => api.projects.reactivate("p1"), "reactivate_project", { id: "p1" }],
  ["projects.detail", () => api.projects.detail("p1"), "get_project_detail", { id: "p1" }],
  ["analysis.get", () => api.analysis.get("last_week"), "get_analysis", { period: "last_week" }],
  ["analysis.analyze", () => api.analysis.analyze("today"), "analyze_period", { period: "today" }],
  ["ai.analyzeProject", () => api.ai.analyzeProject("p1"), "analyze_project", { projectId: "p1" }],
  ["ai.listProjectLogs", () => api.ai.listProjectLogs("p1"), "list_project_logs", { projectId: "p1" }],
  ["ai.getProjectLog", () => api.ai.getProjectLog("p1", "2025-01-02"), "get_project_log", { projectId: "p1", logDate: "2025-01-02" }],
  ["settings.getDeepseekConfig", () => api.settings.getDeepseekConfig(), "get_deepseek_config", {}],
  [
    "settings.setDeepseekConfig",
    () => api.settings.setDeepseekConfig({ apiKey: null, baseUrl: "u", model: "m", provider: "anthropic" }),
    "set_deepseek_config",
    { input: { apiKey: null, baseUrl: "u", model: "m", provider: "anthropic" } },
  ],
  ["settings.testConnection", () => api.settings.testConnection(), "test_deepseek_connection", {}],
  ["settings.getLanguage", () => api.settings.getLanguage(), "get_language", {}],
  ["settings.setLanguage", () => api.settings.setLanguage("zh-CN"), "set_language", { lang: "zh-CN" }],
  ["settings.getSystemLocale", () => api.settings.getSystemLocale(), "get_system_locale", {}],
  ["backup.export", () => api.backup.export(), "export_data", {}],
  ["backup.pickFile", () => api.backup.pickFile(), "pick_backup_file", {}],
  ["backup.preview", () => api.backup.preview("/a.zip"), "preview_import", { path: "/a.zip" }],
  ["backup.import", () => api.backup.import("/a.zip", "replace"), "import_data", { path: "/a.zip", mode: "replace" }],
  ["backup.clear", () => api.backup.clear(), "clear_all_data", {}],
  ["qor.isQorBuild", () => api.qor.isQorBuild(), "is_qor_build", {}],
  ["qor.status", () => api.qor.status(), "qor_status", {}],
  ["qor.setServer", () => api.qor.setServer("https://x"), "qor_set_server", { url: "https://x" }],
  ["qor.openWebsite", () => api.qor.openWebsite(), "qor_open_website", {}],
  ["qor.confirmSignIn", () => api.qor.confirmSignIn(false), "qor_confirm_signin", { accept: false }],
  ["qor.register", () => api.qor.register("a@b", "pw", true), "qor_register", { email: "a@b", password: "pw", e2e: true }],
  ["qor.verify", () => api.qor.verify("a@b", "123"), "qor_verify", { email: "a@b", code: "123" }],
  ["qor.login", () => api.qor.login("a@b", "pw"), "qor_login", { email: "a@b", password: "pw" }],
  ["qor.unlock", () => api.qor.unlock("pw"), "qor_unlock", { password: "pw" }],
  ["qor.logout", () => api.qor.logout(), "qor_logout", {}],
  ["qor.backupNow", () => api.qor.backupNow(), "qor_backup_now", {}],
  ["qor.listBackups", () => api.qor.listBackups(), "qor_list_backups", {}],
  ["qor.restoreLatest", () => api.qor.restoreLatest(), "qor_restore_latest", {}],
  ["qor.getProfile", () => api.qor.getProfile(), "qor_get_profile", {}],
  ["qor.setProfile", () => api.qor.setProfile(null, "data:image/png;base64,A"), "qor_set_profile", { nickname: null, avatar: "data:image/png;base64,A" }],
  ["qor.getSoulNotes", () => api.qor.getSoulNotes("zh-CN"), "qor_get_soul_notes", { locale: "zh-CN" }],
  ["qor.setSoulNotesConfig", () => api.qor.setSoulNotesConfig(true, 300), "qor_set_soul_notes_config", { enabled: true, intervalSecs: 300 }],
  ["qor.addSoulNote", () => api.qor.addSoulNote("hi"), "qor_add_soul_note", { text: "hi" }],
  ["qor.updateSoulNote", () => api.qor.updateSoulNote("n1", "hi"), "qor_update_soul_note", { id: "n1", text: "hi" }],
  ["qor.deleteSoulNote", () => api.qor.deleteSoulNote("n1"), "qor_delete_soul_note", { id: "n1" }],
  ["qor.getAiOfficial", () => api.qor.getAiOfficial(), "qor_get_ai_official", {}],
  ["qor.setAiOfficial", () => api.qor.setAiOfficial(false), "qor_set_ai_official", { enabled: false }],
  ["qor.getAiQuota", () => api.qor.getAiQuota(), "qor_get_ai_quota", {}],
  ["qor.getAiPersonalization", () => api.qor.getAiPersonalization(), "qor_get_ai_personalization", {}],
  ["qor.setAiPersonalization", () => api.qor.setAiPersonalization(data), "qor_set_ai_personalization", { data }],
  ["qor.getWebdavConfig", () => api.qor.getWebdavConfig(), "qor_get_webdav_config", {}],
  ["qor.setWebdavConfig", () => api.qor.setWebdavConfig(data), "qor_set_webdav_config", { data }],
  ["qor.testWebdav", () => api.qor.testWebdav(data), "qor_test_webdav", { data }],
  ["qor.webdavBackupNow", () => api.qor.webdavBackupNow(), "qor_webdav_backup_now", {}],
  ["qor.webdavListBackups", () => api.qor.webdavListBackups(), "qor_webdav_list_backups", {}],
  ["qor.webdavRestoreLatest", () => api.qor.webdavRestoreLatest(), "qor_webdav_restore_latest", {}],
  ["qor.listDevices", () => api.qor.listDevices(), "qor_list_devices", {}],
  ["qor.revokeDevice", () => api.qor.revokeDevice("d1"), "qor_revoke_device", { deviceId: "d1" }],
  ["qor.getWorkSchedule", () => api.qor.getWorkSchedule(), "qor_get_work_schedule", {}],
  ["qor.setWorkSchedule", () => api.qor.setWorkSchedule(data), "qor_set_work_schedule", { data }],
  ["icons.pick", () => api.icons.pick(), "pick_project_icon", {}],
  ["icons.preview", () => api.icons.preview("/i.png"), "load_project_icon_preview", { path: "/i.png" }],
  [
    "icons.crop",
    () => api.icons.crop("/i.png", { sx: 1.5, sy: 0, sw: 10, sh: 10 }),
    "crop_project_icon",
    { path: "/i.png", input: { sx: 1.5, sy: 0, sw: 10, sh: 10 } },
  ],
  ["achievements.get", () => api.achievements.get(), "get_system_achievements", {}],
];

describe("api table", () => {
  it.each(CASES)("%s", async (_name, run, command, args) => {
    const fake = installFakeBridge({ [command]: "reply" });
    await expect(run()).resolves.toBe("reply");
    expect(fake.calls).toEqual([{ name: command, args }]);
  });

  it("with the two shell commands called outside it, covers all 73 router commands and the sign-in confirmation", () => {
    const commands = new Set([...CASES.map((c) => c[2]), "open_url", "get_update_capability"]);
    expect(commands.size).toBe(74);
    expect(commands.has("qor_confirm_signin")).toBe(true);
    const methods = Object.values(api).flatMap((group) => Object.keys(group));
    expect(methods).toHaveLength(72);
  });

  it("passes a rejection through unchanged", async () => {
    installFakeBridge({ delete_task: () => { throw "任务不存在"; } });
    await expect(api.tasks.remove("x")).rejects.toBe("任务不存在");
  });

  it("a call answered with no value at all fails; null is a value", async () => {
    installFakeBridge({ delete_task: undefined, clear_all_data: null });
    await expect(api.tasks.remove("x")).rejects.toBe("delete_task: no reply");
    await expect(api.backup.clear()).resolves.toBeNull();
  });

  it("rejects with a text when the page runs without the desktop bridge", async () => {
    await expect(api.tasks.list()).rejects.toBe("desktop bridge unavailable");
  });
});

describe("shell commands", () => {
  it("open_url sends the URL, and opens a new browsing context when it fails", async () => {
    const fake = installFakeBridge({ open_url: null });
    const opened = vi.spyOn(window, "open").mockImplementation(() => null);
    await openUrl("https://example.com/a");
    expect(fake.calls).toEqual([{ name: "open_url", args: { url: "https://example.com/a" } }]);
    expect(opened).not.toHaveBeenCalled();

    installFakeBridge({ open_url: () => { throw "refused"; } });
    await openUrl("https://example.com/b");
    expect(opened).toHaveBeenCalledWith("https://example.com/b", "_blank", "noopener,noreferrer");
    opened.mockRestore();
  });

  it.each([
    [{ get_update_capability: "full", "plugin:app|version": "0.5.0-qor.1" }, "full", "0.5.0-qor.1"],
    [{ get_update_capability: "website" }, "website", ""],
    [{}, "website", ""],
  ])("capability and version with %j", async (replies, capability, version) => {
    installFakeBridge(replies);
    await expect(getUpdateCapability()).resolves.toBe(capability);
    await expect(appVersion()).resolves.toBe(version);
  });
});
