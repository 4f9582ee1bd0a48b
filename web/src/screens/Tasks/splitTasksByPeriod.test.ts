import { describe, expect, it } from "vitest";
import { splitTasksByPeriod, tasksTheScreenCanShow, totalActualScore, type DonePeriod } from "./splitTasksByPeriod";
import { makeTask, rfcLocal } from "../../test/records";

const open = new Set(["p1"]);
const done = (id: string, completedAt: string | null, projectId = "p1") =>
  makeTask({ id, status: "done", completedAt, projectId });

// The same moment written in the offsets at both ends of the world: the
// written date is a day or more away from the local one.
const inOffset = (moment: Date, minutes: number) => {
  const shifted = new Date(moment.getTime() + minutes * 60_000).toISOString().slice(0, 19);
  const pad = (n: number) => String(Math.trunc(Math.abs(n))).padStart(2, "0");
  return `${shifted}${minutes < 0 ? "-" : "+"}${pad(minutes / 60)}:${pad(minutes % 60)}`;
};

describe("splitTasksByPeriod", () => {
  // Monday 2025-03-03 .. Sunday 2025-03-09 is ISO week 10.
  it.each<[string, string | null, DonePeriod, Date, boolean]>([
    ["completed earlier today", rfcLocal(2025, 3, 5, 0, 1), "today", new Date(2025, 2, 5, 23, 0), true],
    ["completed 23:59 yesterday, today", rfcLocal(2025, 3, 4, 23, 59), "today", new Date(2025, 2, 5, 0, 5), false],
    ["completed 23:59 yesterday, same week", rfcLocal(2025, 3, 4, 23, 59), "week", new Date(2025, 2, 5, 0, 5), true],
    ["completed Sunday, seen that Sunday", rfcLocal(2025, 3, 9, 20), "week", new Date(2025, 2, 9, 22), true],
    ["completed Sunday, seen next Monday", rfcLocal(2025, 3, 9, 20), "week", new Date(2025, 2, 10, 8), false],
    ["completed Monday, seen that Sunday", rfcLocal(2025, 3, 3, 0, 0), "week", new Date(2025, 2, 9, 23, 59), true],
    ["same weekday a year before", rfcLocal(2024, 3, 5, 12), "week", new Date(2025, 2, 5, 12), false],
    ["no completion time", null, "today", new Date(2025, 2, 5, 12), false],
    ["unreadable completion time", "yesterday", "week", new Date(2025, 2, 5, 12), false],
  ])("%s", (_name, completedAt, period, now, listed) => {
    const { done: list } = splitTasksByPeriod([done("a", completedAt)], open, period, now);
    expect(list.map((t) => t.id)).toEqual(listed ? ["a"] : []);
  });

  it.each<[string, Date, DonePeriod, boolean]>([
    ["just after local midnight, today", new Date(2025, 2, 5, 0, 30), "today", true],
    ["just before local midnight, today", new Date(2025, 2, 5, 23, 30), "today", true],
    ["just before local midnight the day before, today", new Date(2025, 2, 4, 23, 30), "today", false],
    ["just after local midnight on Monday, this week", new Date(2025, 2, 3, 0, 30), "week", true],
    ["just before local midnight on the Sunday before, this week", new Date(2025, 2, 2, 23, 30), "week", false],
  ])("a completion %s counts by its moment, whatever offset it is written in", (_name, moment, period, listed) => {
    const now = new Date(2025, 2, 5, 12);
    for (const offset of [-12 * 60, -3 * 60 - 30, 0, 5 * 60 + 45, 14 * 60]) {
      const { done: list } = splitTasksByPeriod([done("a", inOffset(moment, offset))], open, period, now);
      expect([offset, list.length]).toEqual([offset, listed ? 1 : 0]);
    }
  });

  it("keeps pending tasks of open projects only, and done tasks of any project, in list order", () => {
    const today = rfcLocal(2025, 3, 5, 10);
    const tasks = [
      makeTask({ id: "p-open-1" }),
      done("d-archived", today, "gone"),
      makeTask({ id: "p-archived", projectId: "gone" }),
      done("d-open", today),
      makeTask({ id: "p-open-2" }),
    ];
    const { pending, done: list } = splitTasksByPeriod(tasks, open, "today", new Date(2025, 2, 5, 18));
    expect(pending.map((t) => t.id)).toEqual(["p-open-1", "p-open-2"]);
    expect(list.map((t) => t.id)).toEqual(["d-archived", "d-open"]);
  });

  it("with no open project nothing is pending, even tasks of archived projects", () => {
    const { pending } = splitTasksByPeriod([makeTask({ projectId: "gone" })], new Set(), "today", new Date());
    expect(pending).toEqual([]);
  });

  it("totals weighted minutes", () => {
    expect(totalActualScore([makeTask({ actualScore: 90 }), makeTask({ actualScore: 30 })])).toBe(120);
    expect(totalActualScore([])).toBe(0);
  });
});

describe("tasksTheScreenCanShow", () => {
  // Work done every five hours over seven weeks, written in offsets from
  // -12:00 to +14:00, with open tasks and done ones without a time.
  const loadedAt = new Date(2025, 2, 5, 12);
  const offsets = [-12 * 60, -3 * 60 - 30, 0, 5 * 60 + 45, 14 * 60];
  const tasks = [makeTask({ id: "open" }), done("undated", null), makeTask({ id: "shelved", projectId: "gone" })];
  for (let hours = -35 * 24; hours <= 14 * 24; hours += 5) {
    const moment = new Date(loadedAt.getTime() + hours * 3_600_000);
    tasks.push(done(`d${hours}`, inOffset(moment, offsets[tasks.length % offsets.length])));
  }
  const kept = tasksTheScreenCanShow(tasks, loadedAt);

  it("lets the done history go and keeps every pending task", () => {
    const ids = new Set(kept.map((t) => t.id));
    expect(ids.has("open") && ids.has("shelved")).toBe(true);
    expect(ids.has("undated")).toBe(false);
    expect(ids.has(`d${-30 * 24}`)).toBe(false);
    expect(kept.length).toBeLessThan(tasks.length / 2);
  });

  it("keeps all the screen shows, at loading and while it stays open into the next weeks", () => {
    for (let hours = 0; hours <= 14 * 24; hours += 7) {
      const later = new Date(loadedAt.getTime() + hours * 3_600_000);
      for (const period of ["today", "week"] as const) {
        const want = splitTasksByPeriod(tasks, open, period, later);
        const got = splitTasksByPeriod(kept, open, period, later);
        expect([hours, period, got.pending.map((t) => t.id), got.done.map((t) => t.id)]).toEqual([
          hours,
          period,
          want.pending.map((t) => t.id),
          want.done.map((t) => t.id),
        ]);
      }
    }
  });
});
