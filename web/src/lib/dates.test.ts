import { describe, expect, it } from "vitest";
import { calendarDays, formatDateTime, parseDateText, todayLocal } from "./dates";
import { rfcLocal } from "../test/records";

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

describe("formatDateTime", () => {
  it.each<[string, string, string]>([
    [rfcLocal(2025, 3, 4, 5, 6), "MM-dd HH:mm", "03-04 05:06"],
    [rfcLocal(2025, 12, 31, 23, 59), "yyyy-MM-dd HH:mm", "2025-12-31 23:59"],
    [rfcLocal(2024, 2, 29, 0, 0), "yyyy-MM-dd", "2024-02-29"],
    // Another offset's moment is written in local time.
    [new Date(Date.UTC(2025, 0, 1, 0, 30)).toISOString().replace("Z", "+00:00"), "yyyy-MM-dd HH:mm",
      todayLocal(new Date(Date.UTC(2025, 0, 1, 0, 30))) + " " + new Date(Date.UTC(2025, 0, 1, 0, 30)).toTimeString().slice(0, 5)],
    ["", "yyyy", ""],
  ])("%j with %j gives %j", (text, pattern, expected) => {
    expect(formatDateTime(text, pattern)).toBe(expected);
  });

  it("writes years before 1000 with four digits", () => {
    expect(todayLocal(new Date(999, 0, 5))).toBe("0999-01-05");
  });
});
