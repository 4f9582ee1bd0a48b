// What the app does with the two back-end events it hears for its whole life.
import { ACHIEVEMENTS_UNLOCKED, QOR_SIGNIN_STATE, subscribe } from "../api/events";
import { invoke } from "../api/invoke";
import type { AchievementNotice } from "../api/types";
import { useToastStore } from "../stores/toastStore";
import { useSignInStore } from "../stores/signInStore";
import { handleSignInRequest } from "../account/signInConsent";

let achievementsRegistered = false;
let signInRegistered = false;

export function handleAchievementsUnlocked(payload: unknown): void {
  if (Array.isArray(payload) && payload.length > 0) {
    useToastStore.getState().push(payload as AchievementNotice[]);
  }
}

export function handleSignInState(payload: unknown): void {
  if (!payload || typeof payload !== "object") return;
  const { phase, error, email } = payload as { phase?: unknown; error?: unknown; email?: unknown };
  const store = useSignInStore.getState();
  switch (phase) {
    case "start":
      store.start();
      break;
    case "confirm":
      void handleSignInRequest(typeof email === "string" ? email : "");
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
  subscribe(ACHIEVEMENTS_UNLOCKED, handleAchievementsUnlocked);
}

/**
 * Registers the sign-in listener once per page, then takes the outcome of a
 * sign-in that ended before it listened: a link that starts the program is
 * answered before the page is up. The back end keeps such an outcome only
 * while nobody listens, so asking after the registration neither misses it
 * nor hears it twice.
 */
export function listenSignInState(): void {
  if (signInRegistered) return;
  signInRegistered = true;
  void subscribe(QOR_SIGNIN_STATE, handleSignInState).then(takeUnheardOutcome);
}

async function takeUnheardOutcome(): Promise<void> {
  try {
    handleSignInState(await invoke("qor_take_signin_outcome"));
  } catch {
    // Nothing to show: the outcome stays unheard, as the event would.
  }
}
