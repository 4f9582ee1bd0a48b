import { describe, expect, it } from "vitest";
import { formatDeviceDate, formatHours, formatResetTime, lastSuccessDate, looksLikeEmail, recoveryFileText } from "./profileFormat";
import { focusList, toggleFocus } from "./AiPersonalizationTab";
import { quotaPercent } from "./OfficialAiTab";

describe("Profile formatting", () => {
  it.each([
    [480, "8"],
    [450, "7.5"],
    [500, "8.3"],
    [479, "8"],
    [540, "9"],
    [2700, "45"],
    [0, "0"],
  ])("formatHours(%s) is %s", (minutes, text) => {
    expect(formatHours(minutes)).toBe(text);
  });

  it.each([
    ["en", "03/01/2025, 02:05 PM"],
    ["zh-CN", "2025/03/01 14:05"],
  ] as const)("a device date in %s reads %s", (locale, text) => {
    // Written with the local offset of the test's own zone, so it shows as 14:05 here.
    const local = new Date(2025, 2, 1, 14, 5, 0);
    const off = -local.getTimezoneOffset();
    const pad = (n: number) => String(Math.abs(Math.trunc(n))).padStart(2, "0");
    const rfc = `2025-03-01T14:05:00${off >= 0 ? "+" : "-"}${pad(off / 60)}:${pad(off % 60)}`;
    expect(formatDeviceDate(rfc, locale)).toBe(text);
  });

  it("an unreadable date shows as it came", () => {
    expect(formatDeviceDate("yesterday-ish", "en")).toBe("yesterday-ish");
    expect(formatResetTime("soon", "zh-CN")).toBe("soon");
  });

  it("the quota's reset shows as a two-digit local time of day", () => {
    const at = new Date(2025, 2, 2, 0, 0, 0).toISOString();
    expect(formatResetTime(at, "zh-CN")).toBe("00:00");
    expect(formatResetTime(at, "en")).toBe("12:00 AM");
  });

  it("the last WebDAV success is its stored local time to the second", () => {
    expect(lastSuccessDate("2025-03-01T14:05:09+08:00")).toBe("2025-03-01 14:05:09");
  });

  it.each([
    ["ada@example.com", true],
    ["a@b", true],
    ["ada", false],
    ["@example.com", false],
    ["ada@", false],
    ["ada @example.com", false],
    ["a@b@c", false],
  ])("%s looks like an address: %s", (text, ok) => {
    expect(looksLikeEmail(text)).toBe(ok);
  });

  it("the recovery file holds its six lines with the trimmed address, in English", () => {
    expect(recoveryFileText("  ada@example.com ", "ABCD-EFGH")).toBe(
      "Kelvarion recovery code\n\nAccount: ada@example.com\nRecovery code: ABCD-EFGH\n\n" +
        "Keep this file in a safe place. If you forget your password, this code is the ONLY way to recover your cloud backups.\n",
    );
  });

  it.each([
    [3, 10, 30],
    [0, 10, 0],
    [10, 0, 0],
    [12, 10, 100],
  ])("a quota of %s left of %s fills %s %% of the bar", (remaining, daily, percent) => {
    expect(quotaPercent(remaining, daily)).toBe(percent);
  });

  it("focus values keep the order of choice and drop empty parts", () => {
    expect(focusList("quality,,learning")).toEqual(["quality", "learning"]);
    expect(toggleFocus("quality,,learning", "efficiency")).toBe("quality,learning,efficiency");
    expect(toggleFocus("quality,learning,efficiency", "learning")).toBe("quality,efficiency");
    expect(toggleFocus("", "balance")).toBe("balance");
  });
});
