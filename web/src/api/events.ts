// The back-end events and the one way to subscribe to them. What the app does
// when one arrives is wired in app/backendEvents.ts.
import { bridge, type EventHandler } from "./bridge";

export const ACHIEVEMENTS_UNLOCKED = "achievements://unlocked";
export const QOR_SIGNIN_STATE = "qor://signin-state";

/**
 * Subscribes to a back-end event for the rest of the page's life. The reply is
 * not checked: a failed registration (or no bridge at all) only leaves this
 * event unheard. The result settles once the back end has the listener (or
 * has refused it), so a caller can then ask for what it missed before.
 */
export function subscribe(event: string, handler: EventHandler): Promise<void> {
  const b = bridge();
  if (!b) return Promise.resolve();
  try {
    const r = b.listen(event, handler) as unknown;
    const registered =
      r && typeof (r as Promise<unknown>).then === "function" ? r : (r as { ready?: unknown } | undefined)?.ready;
    return Promise.resolve(registered).then(
      () => undefined,
      () => undefined,
    );
  } catch {
    // Same as above.
    return Promise.resolve();
  }
}
