// The list worker's answers as they cross to the page. A message to the
// page is copied row by row, and the page's main thread pays for the copy:
// tens of milliseconds for the tens of thousands of rows a large store
// keeps, on every reload. A reload after a tick changes a row or two, so the
// worker sends whole only the rows its last answer did not have as they are
// now, and for every row where it stands in that answer; the page rebuilds
// the list from the rows it already holds. Unchanged rows stay the page's
// same objects, so nothing draws them again either.
import type { Task } from "../api/types";
import type { FromListWorker } from "./taskListCore";

/** A list worker's answer as it travels: a list comes as its changes. */
export type ListWorkerMessage =
  | Exclude<FromListWorker, { kind: "rows" }>
  | {
      kind: "changes";
      read: number;
      /** Per row of the list: its place in the last list answered, or where else it comes from (FRESH, AS_FIRST). */
      order: Int32Array;
      fresh: Task[];
    };

/** Field for field, whatever fields a task has: a field added later counts too. */
export function sameTask(a: Task, b: Task): boolean {
  const fields = Object.keys(b) as (keyof Task)[];
  return fields.length === Object.keys(a).length && fields.every((field) => a[field] === b[field]);
}

// Where a row of a list comes from, beside its place in the last list.
const FRESH = -1; // the next of the message's fresh rows
const AS_FIRST = -2; // the row of the same place among the read's first rows

/**
 * The worker's side: turns each list it answers into its changes from the
 * one before. A read's first rows went to the page ahead of the list and are
 * its first places; the page keeps those objects too.
 */
export function createChangeSender(): (answer: FromListWorker) => ListWorkerMessage {
  let answered: Task[] = [];
  let first = { read: 0, count: 0 };
  return (answer) => {
    if (answer.kind === "first") first = { read: answer.read, count: answer.rows.length };
    if (answer.kind !== "rows") return answer;
    const firstCount = first.read === answer.read ? first.count : 0;
    const place = new Map<string, number>();
    answered.forEach((task, at) => place.set(task.id, at));
    const order = new Int32Array(answer.rows.length);
    const fresh: Task[] = [];
    answer.rows.forEach((task, at) => {
      const was = place.get(task.id);
      if (was !== undefined && sameTask(answered[was], task)) {
        order[at] = was;
      } else if (at < firstCount) {
        order[at] = AS_FIRST;
      } else {
        order[at] = FRESH;
        fresh.push(task);
      }
    });
    answered = answer.rows;
    return { kind: "changes", read: answer.read, order, fresh };
  };
}

/**
 * The page's side, one per worker: rebuilds each list from the one before.
 * It must see every message of its worker, in order, whoever still waits
 * for them, since the next list is told as changes from this one.
 */
export function createChangeReader(): (message: ListWorkerMessage) => FromListWorker {
  let held: Task[] = [];
  let first: { read: number; rows: Task[] } = { read: 0, rows: [] };
  return (message) => {
    if (message.kind === "first") first = { read: message.read, rows: message.rows };
    if (message.kind !== "changes") return message;
    let next = 0;
    const rows = Array.from(message.order, (was, at) =>
      was >= 0 ? held[was] : was === AS_FIRST ? first.rows[at] : message.fresh[next++],
    );
    held = rows;
    return { kind: "rows", read: message.read, rows };
  };
}

/** What to hand over with a message rather than copy. */
export const transferOf = (message: ListWorkerMessage): Transferable[] =>
  message.kind === "changes" ? [message.order.buffer] : [];
