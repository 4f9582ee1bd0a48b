import { describe, expect, it } from "vitest";
import type { Task } from "../api/types";
import { makeTask } from "../test/records";
import { createListWorkerCore, createTaskListReader, type FromListWorker, type TaskFilter } from "./taskListCore";

const pending = makeTask({ id: "p", status: "pending" });
const doneRecently = makeTask({ id: "new", status: "done", completedAt: "2025-03-10T23:30:00-05:00" });
const doneLongAgo = makeTask({ id: "old", status: "done", completedAt: "2025-03-09T10:00:00+08:00" });
const doneUndated = makeTask({ id: "undated", status: "done", completedAt: null });
const since: TaskFilter = { doneSince: "2025-03-10" };

/** The texts of pieces as the back end writes them: runs of whole elements. */
const run = (...tasks: Task[]) => tasks.map((t) => JSON.stringify(t)).join(",");
const ids = (tasks: Task[]) => tasks.map((t) => t.id);

describe("createTaskListReader", () => {
  it.each<[string, TaskFilter | undefined, string[]]>([
    ["keeps every task without a filter", undefined, ["p", "new", "old", "undated"]],
    // Done tasks are judged by the date they are written with, whatever their offset.
    ["keeps what is not done and what was done since the filter's date", since, ["p", "new"]],
  ])("%s", (_name, filter, expected) => {
    const reader = createTaskListReader(filter);
    expect(ids(reader.piece(run(pending, doneRecently)))).toEqual(["p", "new"]);
    expect(reader.piece("")).toEqual([]);
    reader.piece(run(doneLongAgo, doneUndated));
    expect(ids(reader.rows())).toEqual(expected);
  });

  it("throws on a piece that is no run of whole elements", () => {
    expect(() => createTaskListReader(undefined).piece(run(pending) + ",{")).toThrow();
  });
});

describe("the list worker's core", () => {
  function worker() {
    const answers: FromListWorker[] = [];
    return { answers, handle: createListWorkerCore((a) => answers.push(a)) };
  }

  it("answers the first rows it keeps at once, then every row kept, in the list's order", () => {
    const { answers, handle } = worker();
    handle({ kind: "start", read: 1, filter: since });
    handle({ kind: "piece", read: 1, text: run(doneLongAgo), from: 0 });
    expect(answers).toEqual([]);
    handle({ kind: "piece", read: 1, text: run(doneRecently, doneLongAgo), from: 0 });
    handle({ kind: "piece", read: 1, text: run(pending), from: 0 });
    handle({ kind: "end", read: 1 });
    expect(answers).toEqual([
      { kind: "first", read: 1, rows: [doneRecently] },
      { kind: "rows", read: 1, rows: [doneRecently, pending] },
    ]);
  });

  it("answers only the whole list to a read that asks for no first rows", () => {
    const { answers, handle } = worker();
    handle({ kind: "start", read: 1, filter: since, first: false });
    handle({ kind: "piece", read: 1, text: run(doneRecently, doneLongAgo), from: 0 });
    handle({ kind: "piece", read: 1, text: run(pending), from: 0 });
    handle({ kind: "end", read: 1 });
    expect(answers).toEqual([{ kind: "rows", read: 1, rows: [doneRecently, pending] }]);
  });

  it("answers an empty list with no rows", () => {
    const { answers, handle } = worker();
    handle({ kind: "start", read: 1 });
    handle({ kind: "piece", read: 1, text: "", from: 0 });
    handle({ kind: "end", read: 1 });
    expect(answers).toEqual([{ kind: "rows", read: 1, rows: [] }]);
  });

  it("fails a read with an unreadable piece at its end, whatever follows", () => {
    const { answers, handle } = worker();
    handle({ kind: "start", read: 1 });
    handle({ kind: "piece", read: 1, text: "{", from: 0 });
    handle({ kind: "piece", read: 1, text: run(pending), from: 0 });
    handle({ kind: "end", read: 1 });
    expect(answers).toEqual([{ kind: "failed", read: 1 }]);
  });

  it("ignores what belongs to a dropped or an older read", () => {
    const { answers, handle } = worker();
    handle({ kind: "start", read: 1, filter: since });
    handle({ kind: "piece", read: 1, text: run(doneLongAgo), from: 0 });
    handle({ kind: "drop", read: 1 });
    handle({ kind: "end", read: 1 });
    handle({ kind: "start", read: 2 });
    handle({ kind: "piece", read: 1, text: run(doneRecently), from: 0 });
    handle({ kind: "piece", read: 2, text: run(pending), from: 0 });
    handle({ kind: "end", read: 2 });
    expect(answers).toEqual([
      { kind: "first", read: 2, rows: [pending] },
      { kind: "rows", read: 2, rows: [pending] },
    ]);
  });
});
