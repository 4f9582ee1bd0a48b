import type { Task } from "../../api/types";
import { sameTask } from "../../lists/changedRows";

// Past this many tasks not found where the walk expects them, the earlier
// list is indexed by id once; below it each is looked for along the list.
// An index of thousands of tasks costs the page several milliseconds, far
// more than the few lookups a tick's reload needs.
const LOOKUPS_BEFORE_AN_INDEX = 8;

/**
 * `next` with every task that equals, field for field, the task of the same
 * id in `previous` replaced by that earlier object. A reload brings every
 * task as a new object; kept this way, a row whose task did not change is
 * not drawn again.
 *
 * Most of `next` is usually the very objects of `previous`, in the same
 * order with a task or two moved, so the two lists are walked side by side
 * and only the tasks that are not where the walk expects them are looked up.
 */
export function keepUnchanged(previous: readonly Task[], next: readonly Task[]): Task[] {
  let byId: Map<string, Task> | null = null;
  let lookups = 0;
  const earlier = (id: string): Task | undefined => {
    if (byId === null && ++lookups > LOOKUPS_BEFORE_AN_INDEX) byId = new Map(previous.map((task) => [task.id, task]));
    return byId ? byId.get(id) : previous.find((task) => task.id === id);
  };
  let at = 0;
  return next.map((task) => {
    if (previous[at] === task) {
      at += 1;
      return task;
    }
    // One task of `previous` gone from here (moved or removed).
    if (previous[at + 1] === task) {
      at += 2;
      return task;
    }
    const old = earlier(task.id);
    return old !== undefined && (old === task || sameTask(old, task)) ? old : task;
  });
}
