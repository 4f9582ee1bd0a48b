import type { Task } from "../../api/types";
import { isoWeekKey } from "../../lib/format";
import { parseDateTime } from "../../lib/dates";

export type DonePeriod = "today" | "week";

export interface SplitTasks {
  pending: Task[];
  done: Task[];
}

const sameLocalDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/**
 * Pending tasks of the open projects, and the tasks completed in the period
 * that holds `now` (its local day, or its ISO week). Done tasks count whatever
 * their project's state, so work done in a project archived since still adds
 * to the period. Both lists keep the order of `tasks`.
 */
export function splitTasksByPeriod(
  tasks: readonly Task[],
  openProjectIds: ReadonlySet<string>,
  period: DonePeriod,
  now: Date,
): SplitTasks {
  const pending = tasks.filter((t) => t.status === "pending" && openProjectIds.has(t.projectId));
  const inPeriod =
    period === "today"
      ? (d: Date) => sameLocalDay(d, now)
      : (() => {
          const week = isoWeekKey(now);
          return (d: Date) => isoWeekKey(d) === week;
        })();
  const done = tasks.filter((t) => {
    if (t.status !== "done") return false;
    const completed = parseDateTime(t.completedAt);
    return completed !== null && inPeriod(completed);
  });
  return { pending, done };
}

/** Weighted minutes of a list of tasks. */
export const totalActualScore = (tasks: readonly Task[]) => tasks.reduce((sum, t) => sum + t.actualScore, 0);
