import type { EventHandler, KelvarionBridge } from "../api/bridge";

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

export type Responder = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the desktop shell's bridge: records every call, answers from
 * a table (a function may throw a text to reject), and lets tests emit events.
 */
export class FakeBridge implements KelvarionBridge {
  calls: Call[] = [];
  handlers = new Map<string, EventHandler[]>();
  replies: Record<string, unknown | Responder> = {};

  invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    if (!(name in this.replies)) return Promise.reject(`no reply for ${name}`);
    const reply = this.replies[name];
    try {
      return Promise.resolve(typeof reply === "function" ? (reply as Responder)(args) : reply);
    } catch (e) {
      return Promise.reject(e);
    }
  }

  listen(event: string, handler: EventHandler): () => void {
    const list = this.handlers.get(event) ?? [];
    list.push(handler);
    this.handlers.set(event, list);
    return () => this.handlers.set(event, (this.handlers.get(event) ?? []).filter((h) => h !== handler));
  }

  emit(event: string, payload: unknown): void {
    for (const h of this.handlers.get(event) ?? []) h(payload);
  }

  namesCalled(): string[] {
    return this.calls.map((c) => c.name);
  }
}

/** Installs a fresh fake as window.__KELVARION__ and returns it. */
export function installFakeBridge(replies: Record<string, unknown | Responder> = {}): FakeBridge {
  const fake = new FakeBridge();
  fake.replies = replies;
  window.__KELVARION__ = fake;
  return fake;
}

/** Rejects the way the back end does: with one text. */
export const fail = (text: string): Responder => () => {
  throw text;
};
