import { describe, expect, it } from "vitest";
import type { Task } from "../api/types";
import { makeTask } from "../test/records";
import { createChangeReader, createChangeSender, transferOf, type ListWorkerMessage } from "./changedRows";
import type { FromListWorker } from "./taskListCore";

const a = makeTask({ id: "a", name: "A" });
const b = makeTask({ id: "b", name: "B" });
const c = makeTask({ id: "c", name: "C" });
const bRenamed = { ...b, name: "B2" };
const cDone = { ...c, status: "done" as const, completedAt: "2025-03-10T09:00:00+08:00" };

/** A sender and a reader with the worker boundary between them: every message copied, the order handed over. */
function boundary() {
  const send = createChangeSender();
  const receive = createChangeReader();
  const sent: ListWorkerMessage[] = [];
  return {
    sent,
    cross: (answer: FromListWorker): FromListWorker => {
      const message = send(answer);
      sent.push(message);
      return receive(structuredClone(message, { transfer: transferOf(message) }));
    },
  };
}

const rows = (answer: FromListWorker): Task[] => (answer.kind === "rows" ? answer.rows : []);

describe("lists crossing to the page as changes", () => {
  it("rebuilds every list, keeps the page's objects of unchanged rows and sends only the rest", () => {
    const { sent, cross } = boundary();
    const lists: Task[][] = [[a, b, c], [c, a, b], [a, bRenamed], [cDone, a, bRenamed, c], [], [a]];
    const freshIds = [["a", "b", "c"], [], ["b"], ["c", "c"], [], ["a"]];
    let before: Task[] = [];
    lists.forEach((list, read) => {
      // Each list as the worker parsed it: new objects, whatever they equal.
      const got = rows(cross({ kind: "rows", read, rows: structuredClone(list) }));
      expect(got).toEqual(list);
      const message = sent[sent.length - 1];
      expect(message.kind === "changes" && message.fresh.map((t) => t.id)).toEqual(freshIds[read]);
      // A row sent as unchanged is the very object the page held.
      got.forEach((task) => {
        const held = before.find((t) => t.id === task.id && JSON.stringify(t) === JSON.stringify(task));
        if (held && !freshIds[read].includes(task.id)) expect(task).toBe(held);
      });
      before = got;
    });
  });

  it("keeps the objects of a read's first rows in its list, and the held ones in a later read's", () => {
    const { cross } = boundary();
    const first = cross({ kind: "first", read: 1, rows: structuredClone([a, b]) });
    const list = rows(cross({ kind: "rows", read: 1, rows: structuredClone([a, b, c]) }));
    expect(list).toEqual([a, b, c]);
    expect(first.kind === "first" && first.rows).toEqual([a, b]);
    expect(list[0]).toBe(first.kind === "first" && first.rows[0]);
    expect(list[1]).toBe(first.kind === "first" && first.rows[1]);

    cross({ kind: "first", read: 2, rows: structuredClone([a, bRenamed]) });
    const again = rows(cross({ kind: "rows", read: 2, rows: structuredClone([a, bRenamed, c]) }));
    expect(again).toEqual([a, bRenamed, c]);
    expect(again[0]).toBe(list[0]);
    expect(again[2]).toBe(list[2]);
  });

  it("passes the first rows and a failure as they are, without touching the list held", () => {
    const { cross } = boundary();
    cross({ kind: "rows", read: 1, rows: [a, b] });
    expect(cross({ kind: "first", read: 2, rows: [c] })).toEqual({ kind: "first", read: 2, rows: [c] });
    expect(cross({ kind: "failed", read: 2 })).toEqual({ kind: "failed", read: 2 });
    expect(rows(cross({ kind: "rows", read: 3, rows: [b, a] }))).toEqual([b, a]);
  });
});
