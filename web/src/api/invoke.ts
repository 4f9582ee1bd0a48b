import type { ListReader } from "../channel/largeReplies";
import { bridge, NO_BRIDGE_ERROR } from "./bridge";

/**
 * Sends one command with its argument object and returns the pending reply
 * unchanged: it resolves with the JSON result or rejects with the back end's
 * error value (a text).
 */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}, reader?: ListReader): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(NO_BRIDGE_ERROR);
  let pending: Promise<unknown>;
  try {
    pending = Promise.resolve(reader ? b.invoke(name, args, reader) : b.invoke(name, args));
  } catch (e) {
    return Promise.reject(errorText(e));
  }
  // Every command answers with JSON (null at least); no value at all means
  // the call was dropped on its way.
  return pending.then((reply) => (reply === undefined ? Promise.reject(`${name}: no reply`) : (reply as T)));
}

/** Keeps only the arguments the caller gave: undefined members are left out, null stays. */
export function given(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(args)) {
    if (v !== undefined) out[k] = v;
  }
  return out;
}

/** The text to show for a failed call: the back end always rejects with a text. */
export function errorText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (e === undefined || e === null) return "unknown error";
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}
