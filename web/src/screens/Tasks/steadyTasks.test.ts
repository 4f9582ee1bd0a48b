import { describe, expect, it } from "vitest";
import type { Task } from "../../api/types";
import { makeTask } from "../../test/records";
import { keepUnchanged } from "./steadyTasks";

const tasks = Array.from({ length: 40 }, (_, i) => makeTask({ id: `t${i}`, name: `Task ${i}` }));
const copy = (task: Task): Task => ({ ...task });
const renamed = (task: Task): Task => ({ ...task, name: task.name + "!" });

describe("keepUnchanged", () => {
  it.each<[string, (before: Task[]) => Task[]]>([
    ["the same objects in the same order", (b) => b.slice()],
    ["one task ticked: a new object for it, the rest the same", (b) => b.map((t, i) => (i === 7 ? renamed(t) : t))],
    ["one task moved to the front, changed", (b) => [renamed(b[20]), ...b.slice(0, 20), ...b.slice(21)]],
    ["tasks next to each other ticked and moved to the front", (b) => [...b.slice(10, 13).map(renamed), ...b.slice(0, 10), ...b.slice(13)]],
    ["one task moved to the back, unchanged", (b) => [...b.slice(0, 3), ...b.slice(4), b[3]]],
    ["one task removed and one added", (b) => [...b.slice(0, 5), ...b.slice(6), makeTask({ id: "new" })]],
    ["every task a new, equal object (a reload read whole)", (b) => b.map(copy)],
    ["every task new, some changed, the order reversed", (b) => b.map((t, i) => (i % 3 ? copy(t) : renamed(t))).reverse()],
    ["the list emptied", () => []],
  ])("%s", (_name, change) => {
    const before = tasks.slice();
    const next = change(before);
    const kept = keepUnchanged(before, next);
    expect(kept).toEqual(next);
    kept.forEach((task, i) => {
      const old = before.find((t) => t.id === task.id);
      const unchanged = old !== undefined && JSON.stringify(old) === JSON.stringify(next[i]);
      // An unchanged task is the object held before; a changed or new one is the reload's own.
      expect(task).toBe(unchanged ? old : next[i]);
    });
  });

  it("takes a field it did not know of as a change", () => {
    const [kept] = keepUnchanged([tasks[0]], [{ ...tasks[0], later: 1 } as Task]);
    expect(kept).not.toBe(tasks[0]);
  });
});
