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

  describe("a sign-in that ended before the page listened", () => {
    const usedLink = { error: "API 错误 [INVALID_TRANSFER_TOKEN] transfer token unknown or used", phase: "fail" };
    const takes = () => fake.calls.filter((c) => c.name === "qor_take_signin_outcome");
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

    it("is taken once the back end has the listener, and shows its card", async () => {
      let registered: () => void = () => {};
      const ready = new Promise<void>((resolve) => (registered = resolve));
      const listen = fake.listen.bind(fake);
      fake.listen = (event, handler) => Object.assign(listen(event, handler), { ready });
      fake.replies.qor_take_signin_outcome = usedLink;
      const { events, signIn } = await load();
      events.listenSignInState();
      events.listenSignInState();
      await settle();
      expect(takes()).toHaveLength(0);
      registered();
      await settle();
      expect(takes()).toEqual([{ name: "qor_take_signin_outcome", args: {} }]);
      expect(signIn.getState()).toMatchObject({ phase: "failed", error: usedLink.error, seq: 1 });
    });

    it.each([
      ["a kept success", { phase: "ok" }, { phase: "idle", seq: 1 }],
      ["nothing kept", null, { phase: "idle", seq: 0 }],
      ["a refused take", () => { throw "no bridge"; }, { phase: "idle", seq: 0 }],
      ["a refused registration", usedLink, { phase: "failed", seq: 1 }],
    ])("%s", async (name, reply, state) => {
      if (name === "a refused registration") {
        fake.listen = (() => Promise.reject(new Error("no event channel"))) as unknown as typeof fake.listen;
      }
      fake.replies.qor_take_signin_outcome = reply;
      const { events, signIn } = await load();
      events.listenSignInState();
      await settle();
      expect(takes()).toHaveLength(1);
      expect(signIn.getState()).toMatchObject(state);
    });

    it("an outcome heard as an event is counted once", async () => {
      fake.replies.qor_take_signin_outcome = null;
      const { events, signIn } = await load();
      events.listenSignInState();
      await settle();
      fake.emit("qor://signin-state", usedLink);
      await settle();
      expect(signIn.getState()).toMatchObject({ phase: "failed", seq: 1 });
    });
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
