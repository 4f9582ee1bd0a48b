import type { Task } from "../../api/types";

// Field for field, whatever fields a task has: a field added later counts too.
function sameTask(a: Task, b: Task): boolean {
  const fields = Object.keys(b) as (keyof Task)[];
  return fields.length === Object.keys(a).length && fields.every((field) => a[field] === b[field]);
}

/**
 * `next` with every task that equals, field for field, the task of the same
 * id in `previous` replaced by that earlier object. A reload brings every
 * task as a new object; kept this way, a row whose task did not change is
 * not drawn again.
 */
export function keepUnchanged(previous: readonly Task[], next: readonly Task[]): Task[] {
  const before = new Map<string, Task>();
  for (const task of previous) before.set(task.id, task);
  return next.map((task) => {
    const old = before.get(task.id);
    return old !== undefined && sameTask(old, task) ? old : task;
  });
}
