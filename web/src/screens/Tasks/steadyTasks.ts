import type { Task } from "../../api/types";
import { sameTask } from "../../lists/changedRows";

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
    return old !== undefined && (old === task || sameTask(old, task)) ? old : task;
  });
}
