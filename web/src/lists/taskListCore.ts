// The work of reading a large task list, kept apart from where it runs: in
// the list worker (taskList.worker.ts), or in place where the page has no
// workers. It imports nothing that needs a page, so a worker can carry it.
import type { Task } from "../api/types";

/**
 * Which tasks a screen holds of the whole list: every task that is not done,
 * and the done ones written as completed on `doneSince` (YYYY-MM-DD) or later.
 */
export interface TaskFilter {
  doneSince: string;
}

export function keepsTask(task: Task, filter: TaskFilter | undefined): boolean {
  if (!filter || task.status !== "done") return true;
  return task.completedAt !== null && task.completedAt.slice(0, 10) >= filter.doneSince;
}

/**
 * Reads a list's pieces in order, each a run of whole elements as the back
 * end sends them ('{...},{...}', or "" for none) in `text` from `from` on,
 * and keeps what the filter keeps. `piece` answers the rows it kept of that
 * piece; it throws when the text is no such run.
 */
export function createTaskListReader(filter: TaskFilter | undefined) {
  const rows: Task[] = [];
  return {
    piece(text: string, from = 0): Task[] {
      if (text.length === from) return [];
      const kept = (JSON.parse("[" + text.slice(from) + "]") as Task[]).filter((task) => keepsTask(task, filter));
      for (const task of kept) rows.push(task);
      return kept;
    },
    rows: (): Task[] => rows,
  };
}

/** What the page tells the list worker: one read at a time, each with its own number. */
export type ToListWorker =
  | { kind: "start"; read: number; filter?: TaskFilter; /** False: answer no first rows, only the whole list. */ first?: boolean }
  | { kind: "piece"; read: number; text: string; from: number }
  | { kind: "end"; read: number }
  | { kind: "drop"; read: number };

/** What the list worker answers: the first rows it kept, then all of them, or that the text was unreadable. */
export type FromListWorker =
  | { kind: "first"; read: number; rows: Task[] }
  | { kind: "rows"; read: number; rows: Task[] }
  | { kind: "failed"; read: number };

/**
 * The list worker's whole behaviour, over a function that posts its answers:
 * the worker module only connects it to its messages, so tests drive it as
 * it is, and a page without workers runs it in place.
 */
export function createListWorkerCore(post: (answer: FromListWorker) => void) {
  let current: { read: number; reader: ReturnType<typeof createTaskListReader>; shown: boolean; failed: boolean } | null =
    null;
  return (message: ToListWorker): void => {
    if (message.kind === "start") {
      const shown = message.first === false;
      current = { read: message.read, reader: createTaskListReader(message.filter), shown, failed: false };
      return;
    }
    if (!current || current.read !== message.read) return;
    const { read } = current;
    if (message.kind === "drop") {
      current = null;
    } else if (message.kind === "piece") {
      if (current.failed) return;
      try {
        const kept = current.reader.piece(message.text, message.from);
        if (!current.shown && kept.length > 0) {
          current.shown = true;
          post({ kind: "first", read, rows: kept });
        }
      } catch {
        current.failed = true;
      }
    } else {
      const reader = current.reader;
      const failed = current.failed;
      // The rows become the page's; the worker keeps nothing between reads.
      current = null;
      post(failed ? { kind: "failed", read } : { kind: "rows", read, rows: reader.rows() });
    }
  };
}
