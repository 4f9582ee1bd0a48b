// The page interface, window.__KELVARION__: invoke(name, args) and
// listen(event, handler) over a transport (transport.ts). It is installed
// before any other code of the page runs (installed.ts); tests and the
// preview drive this same code over a fake transport.
//
// A call resolves with the command's value or rejects with its one error
// text, never an Error object. Events come from the back end through
// __deliver, with the ids of the listeners that asked for them.
import type { EventHandler, KelvarionBridge } from "../api/bridge";
import { takeLarge, type Answer, type ListReader } from "./largeReplies";
import type { Transport } from "./transport";

/** A back-end event, for the listeners registered under `handlers`. */
export interface EventMessage {
  event?: string;
  payload: unknown;
  handlers: number[];
}

/** Ends a subscription; `ready` settles once the back end has registered it. */
export type Unlisten = (() => Promise<unknown>) & { ready: Promise<unknown> };

export interface PageInterface extends KelvarionBridge {
  /** With a reader, a list that comes in pieces goes to it (largeReplies.ts). */
  invoke(name: string, args?: unknown, reader?: ListReader): Promise<unknown>;
  listen(event: string, handler: EventHandler): Unlisten;
  __deliver(message: EventMessage): void;
}

const has = (o: object, key: string) => Object.prototype.hasOwnProperty.call(o, key);

export function createPageInterface(send: Transport): PageInterface {
  const callbacks = new Map<number, EventHandler>();
  let nextCallback = 1;

  async function invoke(cmd: string, args?: unknown, reader?: ListReader): Promise<unknown> {
    const name = String(cmd);
    const reply = await send({ cmd: name, args: args === undefined ? {} : args });
    if (typeof reply !== "string" || reply === "") throw `command ${name} ended without a reply`;
    let r = JSON.parse(reply) as Answer;
    if (has(r, "large")) r = await takeLarge(send, name, String(r.large), r.list === true, reader);
    if (has(r, "error")) throw r.error;
    return r.ok;
  }

  function listen(event: string, handler: EventHandler): Unlisten {
    const id = nextCallback++;
    callbacks.set(id, handler);
    const registered = invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
    registered.catch(() => callbacks.delete(id));
    const unlisten = () => {
      callbacks.delete(id);
      return registered.then((eventId) => invoke("plugin:event|unlisten", { event, eventId }), () => null);
    };
    return Object.assign(unlisten, { ready: registered });
  }

  function deliver(message: EventMessage): void {
    for (const id of message.handlers) {
      const handler = callbacks.get(id);
      if (!handler) continue;
      try {
        handler(message.payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  return { invoke, listen, __deliver: deliver };
}

/**
 * Defines window.__KELVARION__ over `send`, frozen, for the rest of the
 * page's life; a page that has one already keeps it.
 */
export function installPageInterface(send: Transport, on: { __KELVARION__?: unknown } = window): void {
  if (on.__KELVARION__) return;
  Object.defineProperty(on, "__KELVARION__", {
    value: Object.freeze(createPageInterface(send)),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
