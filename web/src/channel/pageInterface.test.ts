import { describe, expect, it, vi } from "vitest";
import { createPageInterface, installPageInterface } from "./pageInterface";
import type { ChannelMessage, Transport } from "./transport";

/** A transport that keeps what it is sent and answers with `answer`. */
function backEnd(answer: (message: ChannelMessage) => string | Promise<string>) {
  const sent: ChannelMessage[] = [];
  const send: Transport = async (message) => {
    sent.push(message);
    return answer(message);
  };
  return { sent, page: createPageInterface(send) };
}

/** A back end whose call answers {"large": id}, then hands out `pieces` in turn. */
function largeAnswer(pieces: string[], list = false) {
  const queue = [...pieces];
  return backEnd((m) => {
    if ("cmd" in m) return JSON.stringify(list ? { large: "L1", list: true } : { large: "L1" });
    const next = queue.shift();
    if (next === undefined) throw "channel closed";
    return next;
  });
}

const outcome = (p: Promise<unknown>) => p.then((ok) => ({ ok }), (error: unknown) => ({ error }));

describe("invoke", () => {
  it.each([
    ["a value", '{"ok":{"a":[1,"é"]}}', { ok: { a: [1, "é"] } }],
    ["null", '{"ok":null}', { ok: null }],
    ["the error text", '{"error":"disk gone"}', { error: "disk gone" }],
    ["no answer at all", "", { error: "command list_tasks ended without a reply" }],
  ])("resolves with %s the back end answers", async (_name, answer, expected) => {
    const { page, sent } = backEnd(() => answer);
    expect(await outcome(page.invoke("list_tasks", { projectId: "p1" }))).toEqual(expected);
    expect(sent).toEqual([{ cmd: "list_tasks", args: { projectId: "p1" } }]);
  });

  it("sends no arguments as an empty object and rejects with the channel's own failure", async () => {
    const { page, sent } = backEnd(() => Promise.reject("the channel is gone"));
    expect(await outcome(page.invoke("get_language"))).toEqual({ error: "the channel is gone" });
    expect(sent).toEqual([{ cmd: "get_language", args: {} }]);
  });
});

describe("a large answer", () => {
  const unreadable = { error: "command list_tasks: its reply could not be read" };

  it("is taken piece by piece under its id and read once joined", async () => {
    const { page, sent } = largeAnswer(['+{"ok":[1,"a', '+b",', '.{"c":"é"}]}']);
    expect(await page.invoke("list_tasks", {})).toEqual([1, "ab", { c: "é" }]);
    expect(sent.slice(1)).toEqual([{ piece: "L1" }, { piece: "L1" }, { piece: "L1" }]);
  });

  it.each([
    ["the command's own answer", ['+{"ok":', '!{"error":"disk gone"}'], { error: "disk gone" }],
    ["an unknown id", ["no such reply"], unreadable],
    ["text that is no JSON", ['+{"ok":', ".[}"], unreadable],
    ["a piece the channel failed to bring", ['+{"ok":'], unreadable],
  ])("ends with %s", async (_name, pieces, expected) => {
    expect(await outcome(largeAnswer(pieces).page.invoke("list_tasks", {}))).toEqual(expected);
  });

  it("of a list is read part by part, empty parts skipped", async () => {
    const { page } = largeAnswer(["+1,2", "+", '+{"a":3}', "."], true);
    expect(await page.invoke("list_tasks", {})).toEqual([1, 2, { a: 3 }]);
  });

  it.each([
    ["the command's error after its first parts", ["+1,2", '!{"error":"disk gone"}'], { error: "disk gone" }],
    ["a part that is no JSON", ["+1,{", "."], unreadable],
  ])("of a list ends with %s", async (_name, pieces, expected) => {
    expect(await outcome(largeAnswer(pieces, true).page.invoke("list_tasks", {}))).toEqual(expected);
  });
});

describe("a large list with a reader", () => {
  /** A reader that records what it is handed and ends with the texts joined. */
  function recorder() {
    const seen: string[] = [];
    return {
      seen,
      reader: {
        piece: (text: string, from: number) => void seen.push(text.slice(from)),
        end: () => Promise.resolve(seen.join("|")),
        drop: () => void seen.push("dropped"),
      },
    };
  }

  it("hands each part's text to the reader unparsed and resolves with what the reader ends with", async () => {
    const { seen, reader } = recorder();
    const { page } = largeAnswer(["+1,{", "+", '+"a":3}', "."], true);
    expect(await page.invoke("list_tasks", {}, reader)).toBe('1,{||"a":3}|');
    expect(seen).toEqual(["1,{", "", '"a":3}', ""]);
  });

  it.each([
    ["the command's error after its first parts", ["+1,2", '!{"error":"disk gone"}'], { error: "disk gone" }],
    ["a part the channel failed to bring", ["+1,2"], { error: "command list_tasks: its reply could not be read" }],
  ])("drops the reader on %s", async (_name, pieces, expected) => {
    const { seen, reader } = recorder();
    expect(await outcome(largeAnswer(pieces, true).page.invoke("list_tasks", {}, reader))).toEqual(expected);
    expect(seen).toEqual(["1,2", "dropped"]);
  });

  it("fails as unreadable when the reader cannot read the list", async () => {
    const reader = { piece: () => {}, end: () => Promise.reject(new Error("bad text")), drop: () => {} };
    expect(await outcome(largeAnswer(["+1,{", "."], true).page.invoke("list_tasks", {}, reader))).toEqual({
      error: "command list_tasks: its reply could not be read",
    });
  });

  it("leaves a whole large answer to the page", async () => {
    const { seen, reader } = recorder();
    expect(await largeAnswer(['+{"ok":[1,', ".2]}"]).page.invoke("list_tasks", {}, reader)).toEqual([1, 2]);
    expect(seen).toEqual([]);
  });
});

describe("listen", () => {
  /** A back end that registers listeners under event ids 41, 42, … and refuses `refused`. */
  function events(refused = "") {
    let nextEventId = 41;
    return backEnd((m) => {
      if (!("cmd" in m)) throw "no pieces here";
      const args = m.args as { event: string };
      if (args.event === refused) return JSON.stringify({ error: "no such event" });
      if (m.cmd === "plugin:event|listen") return JSON.stringify({ ok: nextEventId++ });
      return JSON.stringify({ ok: null });
    });
  }

  it("registers each handler under an id of its own and hands it the payloads for it", async () => {
    const { page, sent } = events();
    const first = vi.fn();
    const second = vi.fn();
    await page.listen("achievements://unlocked", first).ready;
    await page.listen("achievements://unlocked", second).ready;
    expect(sent).toEqual([
      { cmd: "plugin:event|listen", args: { event: "achievements://unlocked", target: { kind: "Any" }, handler: 1 } },
      { cmd: "plugin:event|listen", args: { event: "achievements://unlocked", target: { kind: "Any" }, handler: 2 } },
    ]);
    page.__deliver({ event: "achievements://unlocked", payload: [{ id: "first_task" }], handlers: [2, 7] });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith([{ id: "first_task" }]);
  });

  it("keeps delivering to the other handlers when one throws", async () => {
    const { page } = events();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    page.listen("e", () => {
      throw new Error("broken handler");
    });
    page.listen("e", after);
    page.__deliver({ event: "e", payload: 1, handlers: [1, 2] });
    expect(after).toHaveBeenCalledWith(1);
    expect(error).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });

  it("unlistens under the back end's event id and hears nothing more", async () => {
    const { page, sent } = events();
    const handler = vi.fn();
    const stop = page.listen("e", handler);
    await stop.ready;
    await stop();
    expect(sent[1]).toEqual({ cmd: "plugin:event|unlisten", args: { event: "e", eventId: 41 } });
    page.__deliver({ event: "e", payload: 1, handlers: [1] });
    expect(handler).not.toHaveBeenCalled();
  });

  it("forgets a handler whose registration failed, and unlistening it sends nothing", async () => {
    const { page, sent } = events("refused");
    const handler = vi.fn();
    const stop = page.listen("refused", handler);
    await expect(stop.ready).rejects.toBe("no such event");
    page.__deliver({ event: "refused", payload: 1, handlers: [1] });
    expect(handler).not.toHaveBeenCalled();
    expect(await stop()).toBeNull();
    expect(sent).toHaveLength(1);
  });
});

describe("installPageInterface", () => {
  it("defines a frozen interface that cannot be replaced, once", async () => {
    const target: { __KELVARION__?: unknown } = {};
    installPageInterface(async () => '{"ok":1}', target);
    const installed = target.__KELVARION__ as { invoke: (name: string) => Promise<unknown> };
    installPageInterface(async () => '{"ok":2}', target);
    expect(target.__KELVARION__).toBe(installed);
    expect(Object.isFrozen(installed)).toBe(true);
    expect(() => {
      target.__KELVARION__ = {};
    }).toThrow(TypeError);
    expect(Object.keys(target)).toEqual([]);
    expect(await installed.invoke("plugin:app|version")).toBe(1);
  });
});
