import { describe, expect, it } from "vitest";
import { calendarDays, parseDateText, todayLocal } from "./dates";

describe("parseDateText", () => {
  it.each<[string, string | null]>([
    ["2024-05-01", "2024-05-01"],
    ["2024-02-29", "2024-02-29"],
    ["2025-02-29", null],
    ["2025-02-30", null],
    ["2025-13-01", null],
    ["2025-00-10", null],
    ["2025-5-1", null],
    ["05/01/2024", null],
    [" 2024-05-01", null],
    ["", null],
  ])("%j names %s", (text, day) => {
    const d = parseDateText(text);
    expect(d ? todayLocal(d) : null).toBe(day);
  });
});

describe("calendarDays", () => {
  const texts = (year: number, month: number) => calendarDays(year, month).map((d) => todayLocal(d));

  it.each<[string, number, number, string, string]>([
    // 1 May 2024 is a Wednesday: the grid starts on the Monday before.
    ["a month starting midweek", 2024, 4, "2024-04-29", "2024-06-09"],
    // 1 September 2025 is a Monday: the grid starts on it.
    ["a month starting on Monday", 2025, 8, "2025-09-01", "2025-10-12"],
    // 1 June 2025 is a Sunday: six days of May come first.
    ["a month starting on Sunday", 2025, 5, "2025-05-26", "2025-07-06"],
    ["January reaches back into December", 2027, 0, "2026-12-28", "2027-02-07"],
  ])("%s: six weeks from Monday", (_name, year, month, first, last) => {
    const days = texts(year, month);
    expect(days).toHaveLength(42);
    expect([days[0], days[41]]).toEqual([first, last]);
    expect(calendarDays(year, month).every((d, i) => d.getDay() === (i + 1) % 7)).toBe(true);
  });
});
