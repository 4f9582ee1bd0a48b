// The back-end events and the one way to subscribe to them. What the app does
// when one arrives is wired in app/backendEvents.ts.
import { bridge, type EventHandler } from "./bridge";

export const ACHIEVEMENTS_UNLOCKED = "achievements://unlocked";
export const QOR_SIGNIN_STATE = "qor://signin-state";

/**
 * Subscribes to a back-end event for the rest of the page's life. The reply is
 * neither awaited nor checked: a failed registration (or no bridge at all)
 * only leaves this event unheard.
 */
export function subscribe(event: string, handler: EventHandler): void {
  const b = bridge();
  if (!b) return;
  try {
    const r = b.listen(event, handler) as unknown;
    if (r && typeof (r as Promise<unknown>).then === "function") {
      (r as Promise<unknown>).then(undefined, () => {});
    }
  } catch {
    // Same as above.
  }
}
