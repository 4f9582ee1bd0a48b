import { describe, expect, it } from "vitest";
import type { AnalysisPeriod, WorkScheduleData } from "../../api/types";
import { generateLabelKey, percentOfPeriodStandard, showsOverwriteNote } from "./periods";

const days = (n: number) => Array.from({ length: 7 }, (_, i) => i < n);
const schedule = (workdays: boolean[], start: string, end: string): WorkScheduleData => ({ workdays, start, end });

describe("percentOfPeriodStandard", () => {
  it.each<[string, number, AnalysisPeriod, WorkScheduleData | null, number]>([
    ["an empty day", 0, "today", null, 0],
    ["a full default day", 480, "today", null, 100],
    ["not capped above a day", 720, "yesterday", null, 150],
    ["a default week", 1200, "week", null, 50],
    ["last week uses the week standard", 2400, "last_week", null, 100],
    ["half a minute rounds up", 90.5, "today", null, 19], // 91 / 480
    ["four 10-16 days: a day of 360", 720, "today", schedule(days(4), "10:00", "16:00"), 200],
    ["four 10-16 days: a week of 1,440", 720, "week", schedule(days(4), "10:00", "16:00"), 50],
    ["09-18 on five days: a day of 540", 480, "today", schedule(days(5), "09:00", "18:00"), 89],
    ["09-18 on five days: a week of 2,700", 2700, "last_week", schedule(days(5), "09:00", "18:00"), 100],
    ["end not after start counts 480 a day", 480, "today", schedule(days(5), "18:00", "09:00"), 100],
    ["end not after start counts 480 per workday", 1440, "week", schedule(days(3), "18:00", "09:00"), 100],
    ["no workday keeps the day length", 540, "today", schedule(days(0), "09:00", "18:00"), 100],
    ["no workday counts a 2,400 week", 1200, "week", schedule(days(0), "09:00", "18:00"), 50],
    ["a broken schedule counts as none", 480, "today", schedule([true], "09:00", "18:00"), 100],
  ])("%s", (_name, minutes, period, sched, percent) => {
    expect(percentOfPeriodStandard(minutes, period, sched)).toBe(percent);
  });
});

describe("review buttons", () => {
  it.each<[AnalysisPeriod, boolean]>([
    ["today", true],
    ["yesterday", false],
    ["week", true],
    ["last_week", false],
  ])("overwrite note on %s: %s", (period, shown) => {
    expect(showsOverwriteNote(period)).toBe(shown);
  });

  it.each([
    [true, 0, "detail.analyzing"],
    [true, 3, "detail.analyzing"],
    [false, 0, "analysis.noRecordsForAi"],
    [false, 3, "analysis.generateBtn"],
  ])("analyzing %s with %i tasks reads %s", (analyzing, count, key) => {
    expect(generateLabelKey(analyzing, count)).toBe(key);
  });
});
