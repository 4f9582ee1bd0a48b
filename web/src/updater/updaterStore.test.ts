import { beforeEach, describe, expect, it } from "vitest";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../test/fakeBridge";
import type { DownloadEvent } from "./updaterApi";
import { useUpdaterStore } from "./updaterStore";

const offer = { rid: 7, version: "0.6.0", body: "Faster start", currentVersion: "0.5.0-qor.1", date: null };

/** A download that sends `events` on the page's channel, then answers. */
function downloadSending(fake: () => FakeBridge, events: DownloadEvent[], outcome: Responder = () => null): Responder {
  return (args) => {
    for (const e of events) fake().emit(args.onEvent as string, e);
    return outcome(args);
  };
}

const state = () => useUpdaterStore.getState();

beforeEach(async () => {
  useUpdaterStore.setState(useUpdaterStore.getInitialState(), true);
  // A failed check leaves no update from an earlier test behind.
  installFakeBridge({ "plugin:updater|check": fail("reset") });
  await state().check();
  useUpdaterStore.setState(useUpdaterStore.getInitialState(), true);
});

describe("updaterStore.init", () => {
  it("sets the version and the capability together", async () => {
    installFakeBridge({ "plugin:app|version": "0.5.0-qor.1", get_update_capability: "full" });
    await state().init();
    expect([state().currentVersion, state().capability]).toEqual(["0.5.0-qor.1", "full"]);
  });

  it("failures count as an empty version and the web site", async () => {
    installFakeBridge({});
    await state().init();
    expect([state().currentVersion, state().capability]).toEqual(["", "website"]);
  });
});

describe("updaterStore.check", () => {
  it.each([
    ["an update", offer, true, { status: "available", availableVersion: "0.6.0", notes: "Faster start", upToDate: false }],
    ["an update without notes", { ...offer, body: null }, true, { status: "available", notes: null }],
    ["no update", null, false, { status: "idle", upToDate: true, error: null }],
    ["a failure", fail("updater.network"), false, { status: "error", error: "updater.network", upToDate: false }],
  ] as const)("%s", async (_name, reply, found, expected) => {
    installFakeBridge({ "plugin:updater|check": reply });
    await expect(state().check()).resolves.toBe(found);
    expect(state()).toMatchObject(expected);
  });

  it("shows checking while it waits and clears an earlier error", async () => {
    useUpdaterStore.setState({ status: "error", error: "old", upToDate: true });
    let answer!: (v: unknown) => void;
    installFakeBridge({ "plugin:updater|check": () => new Promise((r) => (answer = r)) });
    const pending = state().check();
    expect(state()).toMatchObject({ status: "checking", error: null, progress: null, upToDate: false });
    answer(null);
    await pending;
  });
});

describe("updaterStore.download", () => {
  it("runs 25, 50, 75 and 100 % for 1,000 bytes in chunks of 250, and more stays at 100 %", async () => {
    const seen: (number | null)[] = [];
    let fake!: FakeBridge;
    fake = installFakeBridge({
      "plugin:updater|check": offer,
      "plugin:updater|download_and_install": (args: Record<string, unknown>) => {
        const channel = args.onEvent as string;
        fake.emit(channel, { event: "Started", data: { contentLength: 1000 } });
        for (let i = 0; i < 5; i++) {
          fake.emit(channel, { event: "Progress", data: { chunkLength: 250 } });
          seen.push(state().progress);
        }
        fake.emit(channel, { event: "Finished" });
        expect(state().status).toBe("downloading");
        return null;
      },
    });
    await state().check();
    await state().download();
    expect(seen).toEqual([0.25, 0.5, 0.75, 1, 1]);
    expect(state()).toMatchObject({ status: "done", progress: null, error: null });
    const call = fake.calls.find((c) => c.name === "plugin:updater|download_and_install")!;
    expect(call.args.rid).toBe(7);
    expect(call.args.onEvent).toMatch(/^updater:\/\/progress\//);
    // The channel is closed once the download has answered.
    expect(fake.handlers.get(call.args.onEvent as string)).toEqual([]);
  });

  it("a download without a known length shows unknown progress throughout", async () => {
    const seen: (number | null)[] = [];
    let fake!: FakeBridge;
    fake = installFakeBridge({
      "plugin:updater|check": offer,
      "plugin:updater|download_and_install": (args: Record<string, unknown>) => {
        const channel = args.onEvent as string;
        fake.emit(channel, { event: "Started", data: {} });
        seen.push(state().progress);
        fake.emit(channel, { event: "Progress", data: { chunkLength: 4096 } });
        seen.push(state().progress);
        return null;
      },
    });
    await state().check();
    await state().download();
    expect(seen).toEqual([null, null]);
    expect(state().status).toBe("done");
  });

  it("checks first when no update is pending, and fails with no-update when none is offered", async () => {
    let fake!: FakeBridge;
    fake = installFakeBridge({ "plugin:updater|check": null });
    await state().download();
    expect(state()).toMatchObject({ status: "error", error: "Error: no-update", progress: null });
    expect(fake.namesCalled()).toEqual(["plugin:updater|check"]);

    fake = installFakeBridge({
      "plugin:updater|check": offer,
      "plugin:updater|download_and_install": downloadSending(() => fake, [{ event: "Finished" }]),
    });
    await state().download();
    expect(fake.namesCalled()).toEqual(["plugin:updater|check", "plugin:updater|download_and_install"]);
    expect(state().status).toBe("done");
  });

  it("a refused package ends in error with the back end's text, and the update stays pending", async () => {
    let fake!: FakeBridge;
    fake = installFakeBridge({
      "plugin:updater|check": offer,
      "plugin:updater|download_and_install": downloadSending(
        () => fake,
        [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }, { event: "Finished" }],
        fail("updater.signature_mismatch"),
      ),
    });
    await state().check();
    await state().download();
    expect(state()).toMatchObject({ status: "error", error: "updater.signature_mismatch", progress: null });
    // A retry asks for the same update again without a new check.
    await state().download();
    expect(fake.namesCalled().filter((n) => n === "plugin:updater|check")).toHaveLength(1);
  });
});

describe("updaterStore.relaunch", () => {
  it("asks for the restart and ignores its failure", async () => {
    const fake = installFakeBridge({ "plugin:process|restart": fail("no") });
    await expect(state().relaunch()).resolves.toBeUndefined();
    expect(fake.namesCalled()).toEqual(["plugin:process|restart"]);
  });
});
