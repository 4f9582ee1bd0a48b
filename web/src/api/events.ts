// The two back-end events the page listens to for its whole life.
import { bridge, type EventHandler } from "./bridge";
import type { AchievementNotice } from "./types";
import { useToastStore } from "../stores/toastStore";
import { useSignInStore } from "../stores/signInStore";

export const ACHIEVEMENTS_UNLOCKED = "achievements://unlocked";
export const QOR_SIGNIN_STATE = "qor://signin-state";

let achievementsRegistered = false;
let signInRegistered = false;

function register(event: string, handler: EventHandler): void {
  const b = bridge();
  if (!b) return;
  try {
    // The reply is neither awaited nor checked: a failed registration only
    // leaves this event unheard.
    const r = b.listen(event, handler) as unknown;
    if (r && typeof (r as Promise<unknown>).then === "function") {
      (r as Promise<unknown>).then(undefined, () => {});
    }
  } catch {
    // Same as above.
  }
}

export function handleAchievementsUnlocked(payload: unknown): void {
  if (Array.isArray(payload) && payload.length > 0) {
    useToastStore.getState().push(payload as AchievementNotice[]);
  }
}

export function handleSignInState(payload: unknown): void {
  if (!payload || typeof payload !== "object") return;
  const { phase, error } = payload as { phase?: unknown; error?: unknown };
  const store = useSignInStore.getState();
  switch (phase) {
    case "start":
      store.start();
      break;
    case "ok":
      store.ok();
      break;
    case "fail":
      store.fail(error === undefined || error === null ? "unknown error" : String(error));
      break;
    default:
      break;
  }
}

/** Registers the achievement listener once per page. */
export function listenAchievementUnlocks(): void {
  if (achievementsRegistered) return;
  achievementsRegistered = true;
  register(ACHIEVEMENTS_UNLOCKED, handleAchievementsUnlocked);
}

/** Registers the sign-in listener once per page. */
export function listenSignInState(): void {
  if (signInRegistered) return;
  signInRegistered = true;
  register(QOR_SIGNIN_STATE, handleSignInState);
}
