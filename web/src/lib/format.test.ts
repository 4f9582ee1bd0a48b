import { describe, expect, it } from "vitest";
import {
  formatMinutes,
  formatScore,
  isValidSoulNote,
  isoWeekKey,
  parseHHMM,
  tidyTimeText,
  percentOfStandard,
  scheduleMinutes,
  soulNoteWidth,
} from "./format";
import { isImageIcon } from "./icons";

const week = (days: string) => [...days].map((c) => c === "1");

describe("formatScore", () => {
  it.each([
    [2, "2"],
    [1.5, "1.5"],
    [0.25, "0.3"],
    [0, "0"],
    [90.04, "90"],
    [479.5, "479.5"],
  ])("%s → %s", (n, text) => expect(formatScore(n)).toBe(text));
});

describe("formatMinutes", () => {
  it.each([
    [545, "en", "1d 1h 5min"],
    [545, "zh-CN", "1天1小时5分"],
    [480, "en", "1d"],
    [0, "en", "0min"],
    [-3, "en", "0min"],
    [0, "zh-CN", "0分"],
    [59.5, "en", "1h"],
    [59.4, "en", "59min"],
    [481, "en", "1d 1min"],
    [120, "en", "2h"],
    [120, "fr", "2h"],
    [1020, "zh-CN", "2天1小时"],
  ])("%s in %s → %s", (m, locale, text) => expect(formatMinutes(m, locale)).toBe(text));

  it("defaults to English", () => expect(formatMinutes(61)).toBe("1h 1min"));
});

describe("isoWeekKey", () => {
  it.each([
    [new Date(2021, 0, 3), "2020-W53"], // Sunday
    [new Date(2024, 11, 30), "2025-W01"], // Monday
    [new Date(2025, 0, 1), "2025-W01"],
    [new Date(2026, 11, 31), "2026-W53"],
    [new Date(2027, 0, 3), "2026-W53"],
    [new Date(2027, 0, 4), "2027-W01"],
    [new Date(2024, 5, 15, 23, 59), "2024-W24"],
    [new Date(2023, 0, 1), "2022-W52"],
  ])("%s → %s", (d, key) => expect(isoWeekKey(d)).toBe(key));
});

describe("percentOfStandard", () => {
  it.each([
    [600, "day", undefined, 125],
    [720, "day", undefined, 150],
    [720, "day", 360, 200],
    [720, "week", 1440, 50],
    [480, "day", 540, 89],
    [480, "day", null, 100],
    [90.5, "day", undefined, 19], // 91 minutes after rounding
    [-10, "week", undefined, 0],
    [1200, "week", 0, 50], // a zero standard falls back to 2,400
  ] as const)("%s min per %s of %s → %s%%", (m, kind, std, pct) =>
    expect(percentOfStandard(m, kind, std)).toBe(pct),
  );
});

describe("parseHHMM", () => {
  it.each([
    ["09:00", 540],
    [" 18:30 ", 1110],
    ["00:00", 0],
    ["23:59", 1439],
    ["24:00", null],
    ["12:60", null],
    ["9:00", null],
    ["09:00:00", null],
    ["", null],
    ["ab:cd", null],
  ])("%j → %s", (text, minutes) => expect(parseHHMM(text)).toBe(minutes));
});

describe("tidyTimeText", () => {
  it.each([
    ["09:00", "09:00"],
    ["9:00", "09:00"],
    ["0830", "08:30"],
    [" 7:05 ", "07:05"],
    ["23:59", "23:59"],
    ["24:00", null],
    ["12:60", null],
    ["9:5", null],
    ["9 pm", null],
    ["", null],
  ])("%j → %s", (text, tidy) => expect(tidyTimeText(text)).toBe(tidy));
});

describe("scheduleMinutes", () => {
  it.each([
    ["no schedule", null, 480, 2400],
    ["Mon–Fri 09:00–18:00", { workdays: week("1111100"), start: "09:00", end: "18:00" }, 540, 2700],
    ["four days 10:00–16:00", { workdays: week("1111000"), start: "10:00", end: "16:00" }, 360, 1440],
    ["end before start", { workdays: week("1111100"), start: "18:00", end: "09:00" }, 480, 2400],
    ["no workday", { workdays: week("0000000"), start: "10:00", end: "16:00" }, 360, 2400],
    ["cleared time", { workdays: week("1111100"), start: "", end: "18:00" }, 480, 2400],
    ["six entries", { workdays: week("111110"), start: "10:00", end: "16:00" }, 480, 2400],
    ["09:00–17:30 five days", { workdays: week("1111100"), start: "09:00", end: "17:30" }, 510, 2550],
  ])("%s", (_name, schedule, day, weekMinutes) =>
    expect(scheduleMinutes(schedule)).toEqual({ dayMinutes: day, weekMinutes }),
  );
});

describe("soul notes", () => {
  const chinese30 = "记".repeat(30);
  it.each([
    [chinese30, 60, true],
    [chinese30 + "录", 62, false],
    ["a".repeat(60), 60, true],
    ["a".repeat(61), 61, false],
    ["   ", 3, false],
    ["🌱", 2, true],
    ["  " + "a".repeat(60) + "  ", 64, true], // spaces count in the width, not in validity
  ])("%j has width %s, valid %s", (text, width, valid) => {
    expect(soulNoteWidth(text)).toBe(width);
    expect(isValidSoulNote(text)).toBe(valid);
  });
});

describe("isImageIcon", () => {
  it.each([
    ["data:image/png;base64,AAAA", true],
    ["C:\\Users\\me\\ICON.PNG", true],
    ["d:/pics/a.jpeg", true],
    ["icons/abc.webp", true],
    ["icons\\abc", true],
    ["photo.JPG", true],
    ["📁", false],
    ["✍️", false],
    ["data:text/html,hi", false],
    ["", false],
  ])("%j → %s", (icon, image) => expect(isImageIcon(icon)).toBe(image));
});
