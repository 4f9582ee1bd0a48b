import type { Task } from "../../api/types";
import { parseDateTime, todayLocal } from "../../lib/dates";
import { keepsTask, type TaskFilter } from "../../lists/taskListCore";

export type DonePeriod = "today" | "week";

export interface SplitTasks {
  pending: Task[];
  done: Task[];
}

/** The local day or ISO week (Monday to Monday) holding `now`, as [start, end). */
function periodBounds(period: DonePeriod, now: Date): [Date, Date] {
  const back = period === "today" ? 0 : (now.getDay() + 6) % 7;
  const length = period === "today" ? 1 : 7;
  const [y, m, d] = [now.getFullYear(), now.getMonth(), now.getDate() - back];
  // Built from calendar fields, so a daylight-saving change inside the period
  // moves neither edge.
  return [new Date(y, m, d), new Date(y, m, d + length)];
}

// The earliest date a task completed from `start` on can be written with:
// the date of the offset it was recorded in, which lies less than two days
// from the local date of the same moment.
function earliestWrittenDate(start: Date): string {
  return todayLocal(new Date(start.getFullYear(), start.getMonth(), start.getDate() - 2));
}

/**
 * The tasks the screen can show from `now` on: every pending task, and the
 * done ones that may fall in this week or later (this week holds today).
 * Years of done history are let go, so the page does not hold 100,000 tasks
 * to show a few hundred; the screen reloads the list after every change.
 */
export function tasksTheScreenCanShow(tasks: readonly Task[], now: Date): Task[] {
  const filter = shownFilter(now);
  return tasks.filter((task) => keepsTask(task, filter));
}

/** The filter that keeps what tasksTheScreenCanShow keeps, as data a list worker can take. */
export function shownFilter(now: Date): TaskFilter {
  return { doneSince: earliestWrittenDate(periodBounds("week", now)[0]) };
}

// Reading a time is the costly part of a split, and the screen splits its
// tasks again after every tick and reload, each unchanged task as the same
// object: each task's completion is read once.
const completedTimes = new WeakMap<Task, Date | null>();
function completedTime(task: Task): Date | null {
  let time = completedTimes.get(task);
  if (time === undefined) completedTimes.set(task, (time = parseDateTime(task.completedAt)));
  return time;
}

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
  const [start, end] = periodBounds(period, now);
  // Years of history are nearly all done tasks, and reading a time is the
  // costly part, so most are ruled out by the date they are written with.
  const earliest = earliestWrittenDate(start);
  const pending: Task[] = [];
  const done: Task[] = [];
  for (const task of tasks) {
    if (task.status === "pending") {
      if (openProjectIds.has(task.projectId)) pending.push(task);
    } else if (task.status === "done" && task.completedAt && task.completedAt.slice(0, 10) >= earliest) {
      const completed = completedTime(task);
      if (completed !== null && completed >= start && completed < end) done.push(task);
    }
  }
  return { pending, done };
}

/** Weighted minutes of a list of tasks. */
export const totalActualScore = (tasks: readonly Task[]) => tasks.reduce((sum, t) => sum + t.actualScore, 0);
