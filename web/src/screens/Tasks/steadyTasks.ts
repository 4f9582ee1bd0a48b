import type { Task } from "../../api/types";

const sameTask = (a: Task, b: Task) =>
  a.id === b.id &&
  a.projectId === b.projectId &&
  a.name === b.name &&
  a.description === b.description &&
  a.value === b.value &&
  a.score === b.score &&
  a.status === b.status &&
  a.createdAt === b.createdAt &&
  a.updatedAt === b.updatedAt &&
  a.completedAt === b.completedAt &&
  a.actualScore === b.actualScore &&
  a.projectName === b.projectName &&
  a.projectIcon === b.projectIcon;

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
