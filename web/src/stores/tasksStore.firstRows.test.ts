import { afterEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../api/types";
import { createPageInterface } from "../channel/pageInterface";
import type { Transport } from "../channel/transport";
import { makeTask } from "../test/records";

const run = (...tasks: Task[]) => tasks.map((t) => JSON.stringify(t)).join(",");
const a = makeTask({ id: "a" });
const b = makeTask({ id: "b" });
const c = makeTask({ id: "c" });

/** A back end that answers every list_tasks as a large list whose pieces the test hands out one by one. */
function piecesBackEnd() {
  const waiting: Array<(text: string) => void> = [];
  const send: Transport = (m) => {
    if ("cmd" in m) return Promise.resolve(JSON.stringify({ large: "L", list: true }));
    return new Promise<string>((resolve) => waiting.push(resolve));
  };
  window.__KELVARION__ = createPageInterface(send);
  return async (piece: string) => {
    await vi.waitFor(() => expect(waiting.length).toBeGreaterThan(0));
    waiting.shift()!(piece);
  };
}

afterEach(() => {
  delete window.__KELVARION__;
});

describe("tasksStore over a list that comes in pieces", () => {
  it("shows the first rows of the page's first load at once, and later loads only whole", async () => {
    vi.resetModules();
    const { useTasksStore } = await import("./tasksStore");
    const store = useTasksStore.getState;
    const give = piecesBackEnd();
    const ids = () => store().tasks.map((t) => t.id);

    const first = store().load();
    await give("+" + run(a, b));
    await vi.waitFor(() => expect(ids()).toEqual(["a", "b"]));
    expect(store()).toMatchObject({ loading: true, partial: true });
    await give("." + run(c));
    await first;
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(store()).toMatchObject({ loading: false, partial: false });

    const second = store().load();
    await give("+" + run(c));
    await give("+");
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(store()).toMatchObject({ loading: true, partial: false });
    await give("." + run(b));
    await second;
    expect(ids()).toEqual(["c", "b"]);
  });

  it("keeps only what the filter keeps, and drops the first rows of a load that fails", async () => {
    vi.resetModules();
    const { useTasksStore } = await import("./tasksStore");
    const store = useTasksStore.getState;
    const give = piecesBackEnd();
    const old = makeTask({ id: "old", status: "done", completedAt: "2020-01-01T10:00:00+08:00" });

    const loaded = store().load(() => ({ doneSince: "2025-01-01" }));
    await give("+" + run(old, a));
    await vi.waitFor(() => expect(store().tasks.map((t) => t.id)).toEqual(["a"]));
    await give('!{"error":"disk gone"}');
    await loaded;
    expect(store()).toMatchObject({ tasks: [], loading: false, partial: false, error: "disk gone" });
  });
});
