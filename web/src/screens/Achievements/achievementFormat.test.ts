import { describe, expect, it } from "vitest";
import type { AchievementView } from "../../api/types";
import { daysLive, daysLiveText, formatProgressValue, groupByCategory, progressPercent } from "./achievementFormat";
import { freshAchievements, localRfc } from "../../test/achievements";

describe("formatProgressValue", () => {
  it.each([
    ["hours", 0, "0.0"],
    ["hours", 0.5, "0.5"],
    ["hours", 1, "1.0"],
    ["hours", 0.9916666, "1.0"],
    ["hours", 0.04, "0.0"],
    ["hours", 0.05, "0.1"],
    ["hours", 9.94, "9.9"],
    ["hours", 9.95, "9.9"],
    ["hours", 9.96, "9.9"],
    ["hours", 9.999, "9.9"],
    ["hours", 10, "10"],
    ["hours", 10.4, "10"],
    ["hours", 10.5, "11"],
    ["hours", 999.6, "1000"],
    ["score", 480, "480"],
    ["score", 479.5, "479.5"],
    ["score", 479.96, "480.0"],
    ["score", 0.25, "0.3"],
    ["score", 0, "0"],
    ["count", 12, "12"],
    ["count", 9.5, "10"],
    ["days", 2, "2"],
    ["reviews", 1500, "1500"],
    ["mystery", 2.4, "2"],
  ])("%s of %s reads %s", (kind, value, text) => {
    expect(formatProgressValue(kind, value)).toBe(text);
  });
});

describe("progressPercent", () => {
  it.each([
    [9.96, 10, 99.6],
    [0.5, 1, 50],
    [15, 10, 100],
    [-1, 10, 0],
    [3, 0, 0],
    [3, -5, 0],
    [Number.NaN, 10, 0],
  ])("%s of %s fills %s %%", (current, target, percent) => {
    expect(progressPercent(current, target)).toBeCloseTo(percent, 10);
  });
});

describe("groupByCategory", () => {
  it("keeps the category order and the list order inside each, leaving out empty and unknown ones", () => {
    const list = freshAchievements();
    const mixed: AchievementView[] = [list[26], list[0], { ...list[1], category: "legend" }, list[17], list[2]];
    expect(groupByCategory(mixed).map((g) => [g.category, g.items.map((a) => a.id)])).toEqual([
      ["start", ["first_task", "one_hour"]],
      ["habit", ["streak_5"]],
      ["depth", ["hundred_reviews"]],
    ]);
    expect(groupByCategory(list).map((g) => g.items.length)).toEqual([7, 10, 5, 5]);
  });
});

describe("days live", () => {
  const now = new Date(2025, 2, 15, 8, 30);
  it.each([
    [new Date(2025, 2, 15, 23, 59), 0, "achievements.liveToday"],
    [new Date(2025, 2, 20, 9, 0), -5, "achievements.liveToday"],
    [new Date(2025, 2, 14, 23, 59), 1, "achievements.oneDayLive"],
    [new Date(2025, 2, 5, 0, 0), 10, "achievements.daysLive"],
  ])("launched %s is %s days live", (launched, days, key) => {
    expect(daysLive(localRfc(launched), now)).toBe(days);
    expect(daysLiveText(days)[0]).toBe(key);
  });

  it("counts calendar days across a daylight-saving change and ignores unreadable times", () => {
    expect(daysLive(localRfc(new Date(2025, 2, 1, 12)), new Date(2025, 3, 1, 1))).toBe(31);
    expect(daysLive("soon", now)).toBeNull();
    expect(daysLiveText(10)[1]).toEqual({ count: 10 });
  });
});
