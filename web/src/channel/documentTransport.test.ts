import { describe, expect, it } from "vitest";
import { documentTransport } from "./documentTransport";

/**
 * The shell's bridge world on a document of its own: it takes each call and
 * answers it as the shell does, with "kelvarion:answer-to" and then
 * "kelvarion:reply" or "kelvarion:failure", when the test says so.
 */
function bridgeWorld() {
  const doc = document.implementation.createHTMLDocument();
  const calls: Record<string, unknown>[] = [];
  doc.addEventListener("kelvarion:call", (e) => calls.push(JSON.parse((e as CustomEvent<string>).detail)));
  const fire = (type: string, detail: unknown) => doc.dispatchEvent(new CustomEvent(type, { detail }));
  const answer = (id: unknown, type: string, text: unknown) => {
    fire("kelvarion:answer-to", id);
    fire(type, text);
  };
  return { doc, calls, fire, answer };
}

const outcome = (p: Promise<unknown>) => p.then((ok) => ({ ok }), (error: unknown) => ({ error }));

describe("documentTransport", () => {
  it("sends each message with an id of its own and settles each call by its id, in any order", async () => {
    const world = bridgeWorld();
    const send = documentTransport(world.doc);
    const first = send({ cmd: "list_tasks", args: { projectId: "p1" } });
    const second = send({ piece: "L1" });
    const third = send({ cmd: "get_language", args: {} });
    expect(world.calls).toEqual([
      { cmd: "list_tasks", args: { projectId: "p1" }, id: 1 },
      { piece: "L1", id: 2 },
      { cmd: "get_language", args: {}, id: 3 },
    ]);
    world.answer("3", "kelvarion:failure", "the channel is gone");
    world.answer("1", "kelvarion:reply", '{"ok":[]}');
    world.answer("2", "kelvarion:reply", "+1,2");
    expect(await Promise.all([first, second, outcome(third)])).toEqual([
      '{"ok":[]}',
      "+1,2",
      { error: "the channel is gone" },
    ]);
  });

  it("ignores answers that name no waiting call or carry no text", async () => {
    const world = bridgeWorld();
    const send = documentTransport(world.doc);
    const pending = send({ cmd: "get_language", args: {} });
    world.fire("kelvarion:reply", '{"ok":"stray"}'); // no id before it
    world.answer("9", "kelvarion:reply", '{"ok":"another call"}');
    world.answer(1, "kelvarion:reply", '{"ok":"not a string id"}');
    world.answer("1", "kelvarion:reply", { ok: "not a text" });
    world.answer("1", "kelvarion:reply", '{"ok":"en"}');
    world.answer("1", "kelvarion:reply", '{"ok":"twice"}');
    expect(await pending).toBe('{"ok":"en"}');
  });
});
