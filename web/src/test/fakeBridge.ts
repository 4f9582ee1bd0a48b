import type { EventHandler, KelvarionBridge } from "../api/bridge";
import { createPageInterface, type PageInterface } from "../channel/pageInterface";
import type { ChannelMessage } from "../channel/transport";
import type { ListReader } from "../channel/largeReplies";

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

export type Responder = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the back end behind the page's own interface: calls and
 * listeners go through the same page interface as in the desktop shell, over
 * a transport that records every command, answers from a table (a function
 * may throw a text to reject, or return a promise), keeps the listeners as
 * the back end does, and lets tests emit events.
 */
export class FakeBridge implements KelvarionBridge {
  calls: Call[] = [];
  /** The ids of each event's listeners, as the back end keeps them. */
  handlers = new Map<string, number[]>();
  replies: Record<string, unknown | Responder> = {};

  private readonly page: PageInterface = createPageInterface((message) => this.answer(message));
  private readonly registered = new Map<number, { event: string; handler: number }>();
  private nextEventId = 1;

  invoke(name: string, args: Record<string, unknown>, reader?: ListReader): Promise<unknown> {
    return this.page.invoke(name, args, reader);
  }

  listen(event: string, handler: EventHandler): () => void {
    return this.page.listen(event, handler);
  }

  emit(event: string, payload: unknown): void {
    this.page.__deliver({ event, payload, handlers: [...(this.handlers.get(event) ?? [])] });
  }

  namesCalled(): string[] {
    return this.calls.map((c) => c.name);
  }

  /** The fake transport: every answer is the text the back end would send. */
  private async answer(message: ChannelMessage): Promise<string> {
    if (!("cmd" in message)) return "no such reply"; // answers here are never large
    const name = message.cmd;
    const args = message.args as Record<string, unknown>;
    if (name === "plugin:event|listen") return JSON.stringify({ ok: this.register(args) });
    if (name === "plugin:event|unlisten") {
      this.unregister(args);
      return JSON.stringify({ ok: null });
    }
    this.calls.push({ name, args });
    if (!(name in this.replies)) return JSON.stringify({ error: `no reply for ${name}` });
    const reply = this.replies[name];
    try {
      const value = await (typeof reply === "function" ? (reply as Responder)(args) : reply);
      return JSON.stringify({ ok: value });
    } catch (e) {
      return JSON.stringify({ error: e });
    }
  }

  private register(args: Record<string, unknown>): number {
    const event = String(args.event);
    const handler = Number(args.handler);
    const eventId = this.nextEventId++;
    this.registered.set(eventId, { event, handler });
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return eventId;
  }

  private unregister(args: Record<string, unknown>): void {
    const entry = this.registered.get(Number(args.eventId));
    if (!entry) return;
    this.registered.delete(Number(args.eventId));
    this.handlers.set(entry.event, (this.handlers.get(entry.event) ?? []).filter((h) => h !== entry.handler));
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
