import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { fail, installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { runDailyCheck } from "./dailyCheck";
// Loaded once while the file is collected, so the fresh page each dialog
// case makes (vi.resetModules) only runs modules already transformed and
// the first case does not pay for the whole component tree in its own time.
import "./DailyUpdateCheck";
import { LAST_CHECK_KEY } from "./lastCheck";
import { useUpdaterStore } from "./updaterStore";

const offer = { rid: 1, version: "0.6.0", body: null };

function bridgeWith(capability: string, check: unknown = offer): FakeBridge {
  return installFakeBridge({
    "plugin:app|version": "0.5.0-qor.1",
    get_update_capability: capability,
    "plugin:updater|check": check,
    "plugin:updater|download_and_install": null,
  });
}

const checks = (fake: FakeBridge) => fake.namesCalled().filter((n) => n === "plugin:updater|check").length;

beforeEach(() => {
  localStorage.clear();
  useUpdaterStore.setState(useUpdaterStore.getInitialState(), true);
});
afterEach(() => vi.restoreAllMocks());

describe("the daily automatic check", () => {
  it("a first start checks at once, storing the UTC date before it asks", async () => {
    let storedWhenAsked: string | null = "unset";
    const fake = bridgeWith("full", () => {
      storedWhenAsked = localStorage.getItem(LAST_CHECK_KEY);
      return offer;
    });
    await expect(runDailyCheck(new Date("2026-12-17T23:30:00Z"))).resolves.toBe(true);
    expect(storedWhenAsked).toBe("2026-12-17");
    expect(checks(fake)).toBe(1);
  });

  it.each([
    ["the same UTC day", "2026-12-17", "2026-12-17T23:59:00Z", 0],
    // 00:30 UTC is still the 17th in UTC-5: the local day has not changed.
    ["just after midnight UTC", "2026-12-17", "2026-12-18T00:30:00Z", 1],
    ["a stored date from another day", "2026-11-02", "2026-12-17T08:00:00Z", 1],
    ["something else stored", "garbage", "2026-12-17T08:00:00Z", 1],
  ])("%s → %i checks", async (_name, stored, now, expected) => {
    localStorage.setItem(LAST_CHECK_KEY, stored);
    const fake = bridgeWith("full");
    await runDailyCheck(new Date(now));
    expect(checks(fake)).toBe(expected);
  });

  it("a failed or declined check is not repeated on the same day", async () => {
    const fake = bridgeWith("full", fail("updater.network"));
    await expect(runDailyCheck(new Date("2026-12-17T10:00:00Z"))).resolves.toBe(false);
    await runDailyCheck(new Date("2026-12-17T20:00:00Z"));
    expect(checks(fake)).toBe(1);
    expect(useUpdaterStore.getState().status).toBe("error");
  });

  it("never checks where updates come from the web site", async () => {
    const fake = bridgeWith("website");
    await expect(runDailyCheck(new Date("2026-12-17T10:00:00Z"))).resolves.toBe(false);
    expect(checks(fake)).toBe(0);
    expect(localStorage.getItem(LAST_CHECK_KEY)).toBeNull();
  });

  it("storage that cannot be read or written counts as a new day", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const fake = bridgeWith("full");
    await expect(runDailyCheck(new Date("2026-12-17T10:00:00Z"))).resolves.toBe(true);
    expect(checks(fake)).toBe(1);
  });
});

describe("DailyUpdateCheck", () => {
  async function mountFresh() {
    // Once per page load: a fresh module is a fresh page.
    vi.resetModules();
    const { DailyUpdateCheck } = await import("./DailyUpdateCheck");
    const store = (await import("./updaterStore")).useUpdaterStore;
    render(<DailyUpdateCheck />);
    await act(async () => {
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    return store;
  }

  it("asks before downloading what it found; confirming downloads", async () => {
    const fake = bridgeWith("full");
    const store = await mountFresh();
    expect(screen.getByRole("dialog").textContent).toContain(
      "A new version (0.6.0) is available. Download and install it now? (Progress is visible in Settings → Updates.)",
    );
    fireEvent.click(screen.getByRole("button", { name: "Download & install" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => {
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    expect(fake.namesCalled()).toContain("plugin:updater|download_and_install");
    expect(store.getState().status).toBe("done");
  });

  it("declining only closes the dialog; the update stays on offer", async () => {
    const fake = bridgeWith("full");
    const store = await mountFresh();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.getState().status).toBe("available");
    expect(fake.namesCalled()).not.toContain("plugin:updater|download_and_install");
  });

  it("shows nothing when there is no update or the check fails", async () => {
    for (const reply of [null, fail("updater.server_error")]) {
      localStorage.clear();
      bridgeWith("full", reply);
      await mountFresh();
      expect(screen.queryByRole("dialog")).toBeNull();
    }
  });
});
