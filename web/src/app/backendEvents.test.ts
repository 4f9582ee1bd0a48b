import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";

// The listeners register once per page, so each test loads fresh modules.
async function load() {
  vi.resetModules();
  const events = await import("./backendEvents");
  const { useToastStore } = await import("../stores/toastStore");
  const { useSignInStore } = await import("../stores/signInStore");
  return { events, toasts: useToastStore, signIn: useSignInStore };
}

describe("back-end events", () => {
  let fake: ReturnType<typeof installFakeBridge>;
  beforeEach(() => {
    fake = installFakeBridge();
  });

  it("registers each listener once, however often it is asked", async () => {
    const { events, toasts } = await load();
    events.listenAchievementUnlocks();
    events.listenAchievementUnlocks();
    events.listenSignInState();
    events.listenSignInState();
    expect(fake.handlers.get("achievements://unlocked")).toHaveLength(1);
    expect(fake.handlers.get("qor://signin-state")).toHaveLength(1);
    fake.emit("achievements://unlocked", [{ id: "first_task", icon: "🎯", category: "start" }]);
    expect(toasts.getState().toasts).toHaveLength(1);
  });

  it.each([
    ["an empty list", [], 0],
    ["no payload", undefined, 0],
    ["an object", { id: "x" }, 0],
    ["two notices", [{ id: "a", icon: "1", category: "start" }, { id: "b", icon: "2", category: "habit" }], 2],
  ])("achievements with %s push %s toasts", async (_name, payload, count) => {
    const { events, toasts } = await load();
    events.listenAchievementUnlocks();
    fake.emit("achievements://unlocked", payload);
    expect(toasts.getState().toasts).toHaveLength(count);
  });

  it.each([
    ["start", { phase: "start" }, "signing-in", null, 0],
    ["ok", { phase: "ok" }, "idle", null, 1],
    ["fail with text", { phase: "fail", error: "token expired" }, "failed", "token expired", 1],
    ["fail without error", { phase: "fail" }, "failed", "unknown error", 1],
    ["fail with null error", { phase: "fail", error: null }, "failed", "unknown error", 1],
    ["fail with empty error", { phase: "fail", error: "" }, "failed", "", 1],
    ["unknown phase", { phase: "done" }, "idle", null, 0],
    ["no payload", null, "idle", null, 0],
  ])("sign-in event %s", async (_name, payload, phase, error, seq) => {
    const { events, signIn } = await load();
    events.listenSignInState();
    fake.emit("qor://signin-state", payload);
    expect(signIn.getState()).toMatchObject({ phase, error, seq });
  });

  it("a failed registration leaves the rest working", async () => {
    fake.listen = () => {
      throw new Error("no event channel");
    };
    const { events } = await load();
    expect(() => events.listenAchievementUnlocks()).not.toThrow();
    expect(() => events.listenSignInState()).not.toThrow();
  });
});
