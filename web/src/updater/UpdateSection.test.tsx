import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { makeTranslator } from "../i18n/translate";
import { useLocaleStore } from "../stores/localeStore";
import { fail, installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { UpdateSection } from "./UpdateSection";
import { useUpdaterStore } from "./updaterStore";
import { WEBSITE_URL } from "./website";

async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

async function show(replies: Record<string, unknown> = {}, state: Partial<ReturnType<typeof useUpdaterStore.getState>> = {}) {
  const fake = installFakeBridge({ "plugin:app|version": "0.5.0-qor.1", get_update_capability: "full", ...replies });
  render(<UpdateSection />);
  await settle();
  act(() => useUpdaterStore.setState(state));
  return fake;
}

const status = () => screen.queryByTestId("update-status")?.textContent ?? null;
const bar = () => (screen.getByTestId("update-progress").firstChild as HTMLElement).style.width;
const button = (id: string) => screen.queryByTestId(id) as HTMLButtonElement | null;

beforeEach(() => useUpdaterStore.setState(useUpdaterStore.getInitialState(), true));
afterEach(() => useLocaleStore.setState({ locale: "en", t: makeTranslator("en") }));

describe("UpdateSection", () => {
  it("shows the current version, or … until it is known", async () => {
    installFakeBridge({ get_update_capability: "full", "plugin:app|version": () => new Promise(() => {}) });
    render(<UpdateSection />);
    expect(screen.getByTestId("update-current").textContent).toBe("Current version: …");
    await show();
    expect(screen.getAllByTestId("update-current")[1].textContent).toBe("Current version: 0.5.0-qor.1");
  });

  it.each([
    ["checking", { status: "checking" }, "Checking…", true, null, null],
    ["up to date", { status: "idle", upToDate: true }, "Check for updates", false, "You're on the latest version.", null],
    ["available", { status: "available", availableVersion: "0.6.0" }, "Check for updates", false,
      "A new version is available: 0.6.0", "Update to 0.6.0"],
    ["downloading", { status: "downloading", progress: 0.42 }, "Check for updates", true, "Downloading… 42%", null],
    ["done", { status: "done" }, "Check for updates", false, "Update installed — restart the app to finish.", "Restart now"],
    ["error", { status: "error", error: "updater.signature_mismatch" }, "Check for updates", false,
      "Update failed: The update package does not match its signature.", null],
    ["error with a text of its own", { status: "error", error: "Error: no-update" }, "Check for updates", false,
      "Update failed: Error: no-update", null],
  ] as const)("%s", async (_name, state, checkText, checkDisabled, line, primary) => {
    await show({}, state);
    expect(button("update-check")!.textContent).toBe(checkText);
    expect(button("update-check")!.disabled).toBe(checkDisabled);
    expect(status()).toBe(line);
    const primaryButton = button("update-download") ?? button("update-relaunch");
    expect(primaryButton?.textContent.trim() ?? null).toBe(primary);
  });

  it("the bar fills with the progress, and stands at 30 % while the total is unknown", async () => {
    await show({}, { status: "downloading", progress: 0.254 });
    expect(bar()).toBe("25%");
    act(() => useUpdaterStore.setState({ progress: null }));
    expect(status()).toBe("Downloading…");
    expect(bar()).toBe("30%");
  });

  it("release notes keep their lines in their own box, and no box without notes", async () => {
    await show({}, { status: "available", availableVersion: "0.6.0", notes: "Line one\nLine two" });
    expect(screen.getByTestId("update-notes").textContent).toBe("Line one\nLine two");
    act(() => useUpdaterStore.setState({ notes: null }));
    expect(screen.queryByTestId("update-notes")).toBeNull();
  });

  it("check, download and restart run their commands", async () => {
    const fake: FakeBridge = await show({
      "plugin:updater|check": { rid: 3, version: "0.6.0", body: null },
      "plugin:updater|download_and_install": null,
      "plugin:process|restart": null,
    });
    fireEvent.click(button("update-check")!);
    await settle();
    expect(status()).toBe("A new version is available: 0.6.0");
    fireEvent.click(button("update-download")!);
    await settle();
    expect(status()).toBe("Update installed — restart the app to finish.");
    fireEvent.click(button("update-relaunch")!);
    await settle();
    expect(fake.namesCalled().filter((n) => n.startsWith("plugin:updater|") || n.startsWith("plugin:process|"))).toEqual([
      "plugin:updater|check",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
    ]);
  });

  it("where updates come from the web site, only the hint and the web-site button show", async () => {
    const fake = await show({ get_update_capability: fail("no"), open_url: null });
    expect(screen.getByTestId("update-card").textContent).toContain(
      "This installation format doesn't support in-app updates. Download the latest version from the website.",
    );
    expect(button("update-check")).toBeNull();
    fireEvent.click(button("update-website")!);
    await settle();
    expect(fake.calls.find((c) => c.name === "open_url")?.args).toEqual({ url: WEBSITE_URL });
  });

  it("speaks Chinese", async () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    await show({}, { status: "error", error: "updater.wrong_key" });
    expect(screen.getByTestId("update-card").querySelector("h3")!.textContent).toBe("更新");
    expect(screen.getByTestId("update-current").textContent).toBe("当前版本： 0.5.0-qor.1");
    expect(button("update-check")!.textContent).toBe("检查更新");
    expect(status()).toBe("更新失败：更新使用了未知的密钥签名。");
  });
});
