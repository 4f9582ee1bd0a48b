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
 * A task found elsewhere takes the walk on from its place there, so a moved
 * task costs one lookup, not one for every task after it.
 */
export function keepUnchanged(previous: readonly Task[], next: readonly Task[]): Task[] {
  let byId: Map<string, number> | null = null;
  let lookups = 0;
  const placeOf = (id: string): number => {
    if (byId === null && ++lookups > LOOKUPS_BEFORE_AN_INDEX) byId = new Map(previous.map((task, i) => [task.id, i]));
    return byId ? (byId.get(id) ?? -1) : previous.findIndex((task) => task.id === id);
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
    const place = placeOf(task.id);
    if (place < 0) return task;
    at = place + 1;
    const old = previous[place];
    return old === task || sameTask(old, task) ? old : task;
  });
}
