import { afterEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../api/types";
import { createPageInterface } from "../channel/pageInterface";
import type { Transport } from "../channel/transport";
import { makeTask } from "../test/records";
import { createChangeSender, transferOf, type ListWorkerMessage } from "./changedRows";
import { createListWorkerCore, type ToListWorker } from "./taskListCore";

const pending = makeTask({ id: "p", status: "pending" });
const recent = makeTask({ id: "new", status: "done", completedAt: "2025-03-10T09:00:00+08:00" });
const old = makeTask({ id: "old", status: "done", completedAt: "2024-01-02T09:00:00+08:00" });
const filter = { doneSince: "2025-03-01" };
const run = (...tasks: Task[]) => tasks.map((t) => JSON.stringify(t)).join(",");

/** A back end whose list_tasks answer is `answer`, or a large list handed out as `pieces`. */
function backEnd(pieces: string[] | null, answer: unknown = null) {
  const queue = pieces ? [...pieces] : [];
  const send: Transport = async (m) => {
    if ("cmd" in m) return JSON.stringify(pieces ? { large: "L1", list: true } : { ok: answer });
    return queue.shift() ?? "no such reply";
  };
  window.__KELVARION__ = createPageInterface(send);
}

/**
 * A worker that runs the list worker's core a turn later and answers as the
 * real one does (taskList.worker.ts), copied; or fails to start.
 * `ended` hears each one terminated.
 */
function standInWorker(fails = false, ended: string[] = []) {
  const made: string[] = [];
  class StandIn {
    onmessage: ((event: MessageEvent<ListWorkerMessage>) => void) | null = null;
    onerror: ((event: Event) => void) | null = null;
    private readonly asChanges = createChangeSender();
    private readonly handle = createListWorkerCore((answer) => {
      const message = this.asChanges(answer);
      const data = structuredClone(message, { transfer: transferOf(message) });
      setTimeout(() => this.onmessage?.({ data } as MessageEvent<ListWorkerMessage>));
    });
    constructor(url: URL | string) {
      made.push(String(url));
      if (fails) setTimeout(() => this.onerror?.(new Event("error")));
    }
    postMessage(message: ToListWorker) {
      if (!fails) setTimeout(() => this.handle(structuredClone(message)));
    }
    terminate() {
      ended.push("ended");
    }
  }
  vi.stubGlobal("Worker", StandIn);
  return made;
}

// The reader keeps its worker for the page's life: each test loads it afresh.
async function freshReader() {
  vi.resetModules();
  return (await import("./readTaskList")).listTasksKept;
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__KELVARION__;
});

describe("listTasksKept", () => {
  it("reads a large list in place where the page has no workers, the first rows before the rest", async () => {
    expect(typeof Worker).toBe("undefined");
    const listTasksKept = await freshReader();
    backEnd(["+" + run(old), "+" + run(recent, old), "+", "." + run(pending)]);
    const first: Task[][] = [];
    const rows = await listTasksKept(filter, (r) => first.push(r));
    expect(first).toEqual([[recent]]);
    expect(rows).toEqual([recent, pending]);
  });

  it("filters an answer that came whole", async () => {
    const listTasksKept = await freshReader();
    backEnd(null, [old, pending, recent]);
    const first: Task[][] = [];
    expect(await listTasksKept(filter, (r) => first.push(r))).toEqual([pending, recent]);
    expect(first).toEqual([]);
  });

  it("hands a large list to the list worker, which answers the same", async () => {
    const made = standInWorker();
    const listTasksKept = await freshReader();
    const first: Task[][] = [];
    backEnd(["+" + run(recent, old), "." + run(pending)]);
    expect(await listTasksKept(filter, (r) => first.push(r))).toEqual([recent, pending]);
    backEnd(["+" + run(old), "." + run(pending)]);
    expect(await listTasksKept(undefined, (r) => first.push(r))).toEqual([old, pending]);
    expect(first).toEqual([[recent], [old]]);
    // One worker, of the page's own scripts, serves every read.
    expect(made).toHaveLength(1);
    expect(made[0]).toMatch(/taskList\.worker/);
  });

  it("keeps the page's objects of the rows a reload through the worker did not change", async () => {
    standInWorker();
    const listTasksKept = await freshReader();
    backEnd(["+" + run(recent), "." + run(pending)]);
    const before = await listTasksKept(filter, () => {});
    const renamed = { ...pending, name: "Renamed" };
    backEnd(["+" + run(recent, old), "." + run(renamed)]);
    const after = await listTasksKept(filter, () => {});
    expect(after).toEqual([recent, renamed]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
  });

  it("ends a worker no read has used for a while, and the next read starts another", async () => {
    const ended: string[] = [];
    const made = standInWorker(false, ended);
    vi.resetModules();
    const { listTasksKept, IDLE_WORKER_MS } = await import("./readTaskList");
    vi.useFakeTimers();
    const read = async () => {
      backEnd(["+" + run(recent, old), "." + run(pending)]);
      const rows = listTasksKept(filter, () => {});
      await vi.advanceTimersByTimeAsync(10);
      expect(await rows).toEqual([recent, pending]);
    };
    await read();
    await vi.advanceTimersByTimeAsync(IDLE_WORKER_MS - 100);
    await read();
    expect(made).toHaveLength(1);
    expect(ended).toEqual([]);
    await vi.advanceTimersByTimeAsync(IDLE_WORKER_MS);
    expect(ended).toHaveLength(1);
    await read();
    expect(made).toHaveLength(2);
  });

  it("fails the read a worker that cannot start holds, and reads in place from then on", async () => {
    standInWorker(true);
    const listTasksKept = await freshReader();
    backEnd(["+" + run(recent), "." + run(pending)]);
    await expect(listTasksKept(filter, () => {})).rejects.toBe("command list_tasks: its reply could not be read");
    backEnd(["+" + run(recent), "." + run(pending)]);
    expect(await listTasksKept(filter, () => {})).toEqual([recent, pending]);
  });

  it("fails as unreadable when a piece is no run of whole elements", async () => {
    const listTasksKept = await freshReader();
    backEnd(["+" + run(recent) + ",{", "."]);
    await expect(listTasksKept(filter, () => {})).rejects.toBe("command list_tasks: its reply could not be read");
  });
});
