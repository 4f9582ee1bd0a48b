// The page reaches the back end only through window.__KELVARION__, the page
// interface that channel/installed.ts puts in place before anything else runs.
import type { ListReader } from "../channel/largeReplies";

export type EventHandler = (payload: unknown) => void;

/** Stops a subscription; `ready` settles once the back end has registered it. */
export type Unlisten = (() => void) & { ready?: Promise<unknown> };

export interface KelvarionBridge {
  /**
   * Resolves with the command's JSON reply, rejects with its one error text.
   * A list that comes in pieces goes to `reader`, when one is given.
   */
  invoke(name: string, args: Record<string, unknown>, reader?: ListReader): Promise<unknown>;
  /** Subscribes to a back-end event; returns the function that unsubscribes. */
  listen(event: string, handler: EventHandler): Unlisten | Promise<() => void>;
}

declare global {
  interface Window {
    __KELVARION__?: KelvarionBridge;
  }
}

/** Text of the rejection when the page runs outside the desktop shell. */
export const NO_BRIDGE_ERROR = "desktop bridge unavailable";

export function bridge(): KelvarionBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__KELVARION__;
}
