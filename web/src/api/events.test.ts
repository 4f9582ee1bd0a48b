import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { subscribe } from "./events";

describe("subscribe", () => {
  it("hands the handler to the bridge, which calls it with each payload", () => {
    const fake = installFakeBridge();
    const handler = vi.fn();
    subscribe("achievements://unlocked", handler);
    fake.emit("achievements://unlocked", [1]);
    expect(handler).toHaveBeenCalledWith([1]);
  });

  // A registration that throws or rejects must neither escape to the caller
  // nor surface as an unhandled rejection (which Vitest reports as a failure).
  it.each([
    ["throws", () => {
      throw new Error("no event channel");
    }],
    ["rejects", () => Promise.reject(new Error("no event channel"))],
  ])("a listen that %s is swallowed", async (_name, listen) => {
    const fake = installFakeBridge();
    fake.listen = listen as unknown as typeof fake.listen;
    expect(() => subscribe("qor://signin-state", () => {})).not.toThrow();
    await Promise.resolve();
  });

  it("does nothing outside the desktop shell", () => {
    expect(window.__KELVARION__).toBeUndefined();
    expect(() => subscribe("qor://signin-state", () => {})).not.toThrow();
  });
});
