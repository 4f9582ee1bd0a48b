import { beforeEach, describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { WorkScheduleData } from "../../api/types";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { settle } from "../../test/qor";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { WorkScheduleTab } from "./WorkScheduleTab";

beforeEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge(replies);
  render(<WorkScheduleTab loggedIn />);
  await settle();
  return fake;
}

const summary = () => screen.getByTestId("schedule-summary").textContent;
const day = (label: string) => screen.getByRole("button", { name: label });
const time = (name: string, value: string) => fireEvent.change(document.querySelector(`input[name=${name}]`)!, { target: { value } });
const week = (...on: number[]) => Array.from({ length: 7 }, (_, i) => on.includes(i));

describe("WorkScheduleTab", () => {
  it("with nothing stored opens on Monday to Friday, 09:00 to 18:00: 9 and 45 hours", async () => {
    await mount({ qor_get_work_schedule: null });
    expect(["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"].map((d) => day(d).getAttribute("aria-pressed"))).toEqual([
      "true", "true", "true", "true", "true", "false", "false",
    ]);
    expect(summary()).toBe("Daily standard 9h · Weekly standard 45h");
  });

  it.each([
    ["Monday to Thursday, 10:00 to 16:00", { workdays: week(0, 1, 2, 3), start: "10:00", end: "16:00" }, "Daily standard 6h · Weekly standard 24h"],
    ["five days, 09:00 to 17:30", { workdays: week(0, 1, 2, 3, 4), start: "09:00", end: "17:30" }, "Daily standard 8.5h · Weekly standard 42.5h"],
    ["an end before the start", { workdays: week(0, 1), start: "18:00", end: "09:00" }, "Daily standard 8h · Weekly standard 16h"],
    ["no workday", { workdays: week(), start: "09:00", end: "15:00" }, "Daily standard 6h · Weekly standard 40h"],
  ])("%s reads %s", async (_n, stored, text) => {
    await mount({ qor_get_work_schedule: stored });
    expect(summary()).toBe(text);
  });

  it("follows every unsaved change; a cleared time falls back to 8 hours and the save is refused", async () => {
    const fake = await mount({ qor_get_work_schedule: null, qor_set_work_schedule: fail("work_schedule.invalid_time") });
    fireEvent.click(day("Fri"));
    expect(summary()).toBe("Daily standard 9h · Weekly standard 36h");
    time("end", "");
    expect(summary()).toBe("Daily standard 8h · Weekly standard 32h");
    fireEvent.click(screen.getByTestId("schedule-save"));
    await settle();
    expect(fake.calls.find((c) => c.name === "qor_set_work_schedule")!.args).toEqual({ data: { workdays: week(0, 1, 2, 3), start: "09:00", end: "" } });
    expect(screen.getByTestId("schedule-message").textContent).toBe("Invalid time — use the HH:MM format.");
    // The form stays as edited; the next edit clears the message.
    expect(day("Fri").getAttribute("aria-pressed")).toBe("false");
    time("end", "17:00");
    expect(screen.queryByTestId("schedule-message")).toBeNull();
  });

  it("saves and shows what is stored", async () => {
    let stored: WorkScheduleData | null = null;
    await mount({
      qor_get_work_schedule: () => stored,
      qor_set_work_schedule: ({ data }: Record<string, unknown>) => {
        stored = data as WorkScheduleData;
        return null;
      },
    });
    fireEvent.click(day("Sat"));
    time("start", "08:30");
    fireEvent.click(screen.getByTestId("schedule-save"));
    await settle();
    expect(stored).toEqual({ workdays: week(0, 1, 2, 3, 4, 5), start: "08:30", end: "18:00" });
    expect(screen.getByTestId("schedule-message").textContent).toBe("Saved");
    expect(summary()).toBe("Daily standard 9.5h · Weekly standard 57h");
  });

  it.each([
    ["work_schedule.no_workdays", "Select at least one workday."],
    ["work_schedule.end_not_after_start", "End time must be after start time."],
    ["work_schedule.invalid_days", "Invalid workday selection."],
  ])("a refusal with %s reads %s", async (key, text) => {
    await mount({ qor_get_work_schedule: null, qor_set_work_schedule: fail(key) });
    fireEvent.click(screen.getByTestId("schedule-save"));
    await settle();
    expect(screen.getByTestId("schedule-message").textContent).toBe(text);
  });

  // The web view's own time input would follow the system's locale ("09:00 AM").
  it.each([
    ["en", "Start", "End", "Invalid time — use the HH:MM format."],
    ["zh-CN", "开始时间", "结束时间", "时间格式无效（HH:MM）。"],
  ] as const)("in %s the times are the app's own 24-hour HH:MM fields, checked by the app", async (locale, start, end, invalid) => {
    useLocaleStore.setState({ locale, t: makeTranslator(locale) });
    await mount({ qor_get_work_schedule: { workdays: week(0), start: "09:00", end: "17:30" } });
    const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
    expect([field(start), field(end)].map((f) => [f.type, f.value, f.placeholder])).toEqual([
      ["text", "09:00", "HH:MM"],
      ["text", "17:30", "HH:MM"],
    ]);
    fireEvent.change(field(start), { target: { value: "830" } });
    fireEvent.blur(field(start));
    expect(field(start).value).toBe("08:30");
    fireEvent.change(field(end), { target: { value: "5:30 PM" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.blur(field(end));
    expect(screen.getByRole("alert").textContent).toBe(invalid);
    expect(field(end).getAttribute("aria-invalid")).toBe("true");
    fireEvent.change(field(end), { target: { value: "17:45" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
