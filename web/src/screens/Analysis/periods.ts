// The four periods of the Analysis screen and the rules that depend on which
// one is shown: the standard the total is measured against, the section
// titles and the review buttons.
import type { AnalysisPeriod, WorkScheduleData } from "../../api/types";
import { percentOfStandard, scheduleMinutes } from "../../lib/format";

export interface PeriodTab {
  period: AnalysisPeriod;
  label: string;
  hint: string;
}

export const PERIOD_TABS: readonly PeriodTab[] = [
  { period: "today", label: "analysis.tabToday", hint: "analysis.hintToday" },
  { period: "yesterday", label: "analysis.tabYesterday", hint: "analysis.hintYesterday" },
  { period: "week", label: "analysis.tabWeek", hint: "analysis.hintWeek" },
  { period: "last_week", label: "analysis.tabLastWeek", hint: "analysis.hintLastWeek" },
];

export const isWeekPeriod = (period: AnalysisPeriod): boolean => period === "week" || period === "last_week";

/** Whole percent of the standard day (day periods) or week (week periods); not capped. */
export function percentOfPeriodStandard(
  totalScore: number,
  period: AnalysisPeriod,
  schedule: WorkScheduleData | null,
): number {
  const { dayMinutes, weekMinutes } = scheduleMinutes(schedule);
  return isWeekPeriod(period)
    ? percentOfStandard(totalScore, "week", weekMinutes)
    : percentOfStandard(totalScore, "day", dayMinutes);
}

/** Only the running periods can be reviewed again into the same report. */
export const showsOverwriteNote = (period: AnalysisPeriod): boolean => period === "today" || period === "week";

/** Label key of the button that asks for a first review. */
export function generateLabelKey(analyzing: boolean, taskCount: number): string {
  if (analyzing) return "detail.analyzing";
  if (taskCount === 0) return "analysis.noRecordsForAi";
  return "analysis.generateBtn";
}
