// Qor records and timing helpers for the tests (never imported by the app).
import { vi } from "vitest";
import { act } from "@testing-library/react";
import type { QorStatus } from "../api/types";

/** A signed-in, unlocked account with end-to-end encryption unless `over` says otherwise. */
export const qorStatus = (over: Partial<QorStatus> = {}): QorStatus => ({
  qorBuild: true,
  serverUrl: "https://accounts.kelvarion.invalid",
  loggedIn: true,
  unlocked: true,
  e2e: true,
  email: "ada@example.com",
  deviceId: "d1",
  ...over,
});

export const signedOut = (): QorStatus => qorStatus({ loggedIn: false, unlocked: true, e2e: false, email: null, deviceId: "" });

/** Lets fake time pass (0 ms: only the pending replies) and draws what follows. */
export async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Lets the pending replies arrive with real timers. */
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

/** A reply the test answers when it chooses. */
export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
