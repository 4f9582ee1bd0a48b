import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { WebdavConfigData } from "../../api/types";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { advance, deferred, qorStatus, settle } from "../../test/qor";
import { CloudBackupTab } from "./CloudBackupTab";

const dav = (over: Partial<WebdavConfigData> = {}): WebdavConfigData => ({
  enabled: true,
  url: "https://dav.example.com/remote.php/dav/",
  username: "ada",
  password: " pass word ",
  lastSuccessAt: null,
  ...over,
});

async function mount(replies: Record<string, unknown | Responder> = {}): Promise<FakeBridge> {
  const fake = installFakeBridge({ qor_status: qorStatus(), qor_get_webdav_config: null, ...replies });
  render(<CloudBackupTab loggedIn />);
  await settle();
  return fake;
}

const button = (id: string) => screen.getByTestId(id) as HTMLButtonElement;
const field = (name: string) => screen.getByTestId("webdav-card").querySelector(`input[name=${name}]`) as HTMLInputElement;
const argsOf = (fake: FakeBridge, name: string) => fake.calls.filter((c) => c.name === name).map((c) => c.args);

describe("CloudBackupTab official backup", () => {
  it("backs up and shows the uploaded size, then asks for the status again", async () => {
    const fake = await mount({ qor_backup_now: { filename: "Kelvarion-backup-20250301-101010.zip.enc", size: 1234, status: null } });
    expect(screen.getByTestId("cloud-account").textContent).toBe("Logged in as ada@example.com");
    const before = fake.namesCalled().filter((n) => n === "qor_status").length;
    fireEvent.click(button("cloud-backup"));
    await settle();
    expect(screen.getByTestId("cloud-message").textContent).toBe("Cloud backup uploaded (1234 bytes, encrypted)");
    expect(fake.namesCalled().filter((n) => n === "qor_status").length).toBe(before + 1);
  });

  it("restores the latest backup, and shows a refusal as it came", async () => {
    let refuse = true;
    await mount({
      qor_restore_latest: () => {
        if (refuse) throw "状态错误: 云端暂无已完成的备份";
        return { filename: "x.zip.enc", summary: {} };
      },
    });
    fireEvent.click(button("cloud-restore"));
    await settle();
    expect(screen.getByTestId("cloud-message").textContent).toBe("状态错误: 云端暂无已完成的备份");
    refuse = false;
    fireEvent.click(button("cloud-restore"));
    await settle();
    expect(screen.getByTestId("cloud-message").textContent).toBe("Restored from cloud and merged into local data.");
  });

  it("while a backup runs both buttons wait and the busy line shows", async () => {
    const pending = deferred<unknown>();
    await mount({ qor_backup_now: () => pending.promise });
    fireEvent.click(button("cloud-backup"));
    await settle();
    expect([button("cloud-backup").disabled, button("cloud-restore").disabled]).toEqual([true, true]);
    expect(screen.getAllByTestId("busy-line")).toHaveLength(1);
    pending.resolve({ filename: "f", size: 1, status: null });
    await settle();
    expect(button("cloud-backup").disabled).toBe(false);
  });

  it.each([
    ["locked", qorStatus({ unlocked: false })],
    ["without a status", fail("网络错误: down")],
  ])("%s, backup and restore are off, on WebDAV too", async (_n, status) => {
    await mount({ qor_status: status, qor_get_webdav_config: dav() });
    for (const id of ["cloud-backup", "cloud-restore", "webdav-backup", "webdav-restore"]) expect(button(id).disabled, id).toBe(true);
  });
});

describe("CloudBackupTab locked", () => {
  it("says why the buttons are off and unlocks right there; a wrong password is told under its field", async () => {
    let status = qorStatus({ unlocked: false });
    const fake = await mount({
      qor_status: () => status,
      qor_get_webdav_config: dav(),
      qor_unlock: ({ password }: Record<string, unknown>) => {
        if (password !== "right") throw "加密失败: 密码错误";
        status = qorStatus();
        return null;
      },
    });
    const form = screen.getByTestId("unlock-form");
    expect(form.textContent).toContain("Session locked — enter your password to enable cloud backup.");
    expect(screen.getByTestId("webdav-why-off").textContent).toBe("Session locked — enter your password to enable cloud backup.");
    const password = form.querySelector("input[name=unlockPassword]") as HTMLInputElement;
    fireEvent.change(password, { target: { value: "wrong" } });
    fireEvent.click(button("unlock"));
    await settle();
    expect(form.querySelector("[data-testid=unlock-message]")?.textContent).toBe("加密失败: 密码错误");
    expect(password.getAttribute("aria-invalid")).toBe("true");
    fireEvent.change(password, { target: { value: "right" } });
    fireEvent.click(button("unlock"));
    await settle();
    expect(argsOf(fake, "qor_unlock")).toEqual([{ password: "wrong" }, { password: "right" }]);
    expect(screen.queryByTestId("unlock-form")).toBeNull();
    expect(screen.queryByTestId("webdav-why-off")).toBeNull();
    for (const id of ["cloud-backup", "cloud-restore", "webdav-backup", "webdav-restore"]) expect(button(id).disabled, id).toBe(false);
  });

  it.each([
    ["unlocked, WebDAV turned off", qorStatus(), dav({ enabled: false }), "WebDAV backup is disabled."],
    ["unlocked and on", qorStatus(), dav(), null],
    ["without a status", fail("网络错误: down"), dav(), null],
  ])("%s: the WebDAV buttons say %s", async (_n, status, config, why) => {
    await mount({ qor_status: status, qor_get_webdav_config: config });
    expect(screen.queryByTestId("webdav-why-off")?.textContent ?? null).toBe(why);
    expect(screen.queryByTestId("unlock-form")).toBeNull();
  });
});

describe("CloudBackupTab status poll", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks for the status every 5 s while shown, and not at all signed out", async () => {
    const fake = installFakeBridge({ qor_status: qorStatus(), qor_get_webdav_config: null });
    const view = render(<CloudBackupTab loggedIn />);
    await advance();
    await advance(10_000);
    expect(fake.namesCalled().filter((n) => n === "qor_status")).toHaveLength(3);
    view.unmount();
    const quiet = installFakeBridge({ qor_status: qorStatus() });
    render(<CloudBackupTab loggedIn={false} />);
    await advance(10_000);
    expect(quiet.namesCalled()).toEqual([]);
    expect(screen.getByTestId("login-required").textContent).toBe("Sign in to your Qor account to use cloud backup.");
  });
});

describe("WebdavSection", () => {
  it("tests the form as typed, before it is saved, with the password exactly as typed", async () => {
    const fake = await mount({ qor_test_webdav: null });
    expect(button("webdav-test").disabled).toBe(true);
    fireEvent.click(screen.getByTestId("webdav-enabled"));
    fireEvent.change(field("url"), { target: { value: "https://dav.example.com/remote.php/dav/" } });
    fireEvent.change(field("username"), { target: { value: "ada" } });
    fireEvent.change(field("password"), { target: { value: " pass word " } });
    fireEvent.click(button("webdav-test"));
    await settle();
    expect(argsOf(fake, "qor_test_webdav")).toEqual([{ data: dav() }]);
    expect(fake.namesCalled()).not.toContain("qor_set_webdav_config");
    expect(screen.getByTestId("webdav-message").textContent).toBe("Connection OK");
  });

  it.each([
    ["webdav.auth_failed", "WebDAV authentication failed — check the username and password."],
    ["webdav.not_found", "WebDAV address not found — check the server URL."],
    ["webdav.status: 507", "webdav.status: 507"],
    ["webdav.network: connection refused", "webdav.network: connection refused"],
  ])("a test failing with %s shows %s", async (error, shown) => {
    await mount({ qor_get_webdav_config: dav(), qor_test_webdav: fail(error) });
    fireEvent.click(button("webdav-test"));
    await settle();
    expect(screen.getByTestId("webdav-message").textContent).toBe(shown);
  });

  it("a running test blocks only the test button; a running save blocks the test", async () => {
    const test = deferred<null>();
    const save = deferred<null>();
    await mount({ qor_get_webdav_config: dav(), qor_test_webdav: () => test.promise, qor_set_webdav_config: () => save.promise });
    fireEvent.click(button("webdav-test"));
    await settle();
    expect(button("webdav-test").disabled).toBe(true);
    expect(button("webdav-save").disabled).toBe(false);
    expect(button("webdav-backup").disabled).toBe(false);
    test.resolve(null);
    await settle();
    fireEvent.click(button("webdav-save"));
    await settle();
    expect(button("webdav-test").disabled).toBe(true);
    save.resolve(null);
    await settle();
    expect(button("webdav-test").disabled).toBe(false);
  });

  it("saves the whole form with the loaded last success, then shows what is stored", async () => {
    let stored: WebdavConfigData | null = dav({ enabled: false, lastSuccessAt: "2025-03-01T14:05:09+08:00" });
    const fake = await mount({
      qor_get_webdav_config: () => stored,
      qor_set_webdav_config: ({ data }: Record<string, unknown>) => {
        stored = { ...(data as WebdavConfigData), url: (data as WebdavConfigData).url.trim() };
        return null;
      },
    });
    expect(screen.getByTestId("webdav-fields").className).toContain("opacity-50");
    fireEvent.click(screen.getByTestId("webdav-enabled"));
    fireEvent.change(field("url"), { target: { value: "  https://dav.example.com/new/  " } });
    fireEvent.click(button("webdav-save"));
    await settle();
    expect(argsOf(fake, "qor_set_webdav_config")).toEqual([
      { data: dav({ url: "  https://dav.example.com/new/  ", lastSuccessAt: "2025-03-01T14:05:09+08:00" }) },
    ]);
    expect(screen.getByTestId("webdav-message").textContent).toBe("Saved");
    expect(field("url").value).toBe("https://dav.example.com/new/");
    expect(screen.getByTestId("webdav-last-success").textContent).toBe("Last successful backup: 2025-03-01 14:05:09");
  });

  it("a refused save keeps the form and shows the translated text", async () => {
    await mount({ qor_get_webdav_config: dav(), qor_set_webdav_config: fail("webdav.invalid_url") });
    fireEvent.change(field("url"), { target: { value: "ftp://nope" } });
    fireEvent.click(button("webdav-save"));
    await settle();
    expect(screen.getByTestId("webdav-message").textContent).toBe("Server URL must start with http:// or https://.");
    expect(field("url").value).toBe("ftp://nope");
  });

  it("backs up and shows the new last success; restores without asking", async () => {
    let stored = dav();
    const fake = await mount({
      qor_get_webdav_config: () => stored,
      qor_webdav_backup_now: () => {
        stored = dav({ lastSuccessAt: "2025-03-02T08:00:00+08:00" });
        return { filename: "f", size: 10 };
      },
      qor_webdav_restore_latest: null,
    });
    expect(screen.getByTestId("webdav-last-success").textContent).toBe("No successful backup yet");
    fireEvent.click(button("webdav-backup"));
    await settle();
    expect(screen.getByTestId("webdav-message").textContent).toBe("Backup uploaded.");
    expect(screen.getByTestId("webdav-last-success").textContent).toBe("Last successful backup: 2025-03-02 08:00:00");
    fireEvent.click(button("webdav-restore"));
    await settle();
    expect(screen.getByTestId("webdav-message").textContent).toBe("Restored from the latest WebDAV backup.");
    expect(fake.namesCalled()).toContain("qor_webdav_restore_latest");
  });

  it("backup and restore follow the form's switch, saved or not", async () => {
    await mount({ qor_get_webdav_config: dav({ enabled: false }) });
    expect(button("webdav-backup").disabled).toBe(true);
    fireEvent.click(screen.getByTestId("webdav-enabled"));
    expect(button("webdav-backup").disabled).toBe(false);
    expect(button("webdav-restore").disabled).toBe(false);
  });

  it("an account without end-to-end encryption is told WebDAV needs it, and cannot back up there", async () => {
    await mount({ qor_status: qorStatus({ e2e: false, unlocked: true }), qor_get_webdav_config: dav() });
    expect(screen.getByTestId("webdav-needs-e2e").textContent).toBe(
      "WebDAV backups are encrypted with your end-to-end key, so they need end-to-end encryption — this account has it turned off.",
    );
    expect(button("webdav-backup").disabled).toBe(true);
    expect(button("webdav-restore").disabled).toBe(true);
    expect(button("cloud-backup").disabled).toBe(false);
    expect(button("webdav-save").disabled).toBe(false);
  });

  it("a failed load shows the empty form", async () => {
    await mount({ qor_get_webdav_config: fail("尚未登录") });
    expect(field("url").value).toBe("");
    expect((screen.getByTestId("webdav-enabled") as HTMLInputElement).checked).toBe(false);
    expect(button("webdav-save").disabled).toBe(true);
  });
});
