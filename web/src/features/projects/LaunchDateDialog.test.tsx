import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { LaunchDateDialog } from "./LaunchDateDialog";
import { todayLocal } from "../../lib/dates";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";

beforeEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("LaunchDateDialog", () => {
  it.each([
    ["no initial date proposes today", null, todayLocal()],
    ["an empty initial date proposes today", "", todayLocal()],
    ["a given date is proposed", "2024-05-01", "2024-05-01"],
  ])("%s", (_name, initial, shown) => {
    const onConfirm = vi.fn();
    render(<LaunchDateDialog open initialDate={initial} onClose={() => {}} onConfirm={onConfirm} />);
    expect((screen.getByLabelText("Launch date (year-month-day)") as HTMLInputElement).value).toBe(shown);
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    expect(onConfirm).toHaveBeenCalledWith(shown);
  });

  it.each([
    ["an emptied date", ""],
    ["a date in the month/day/year order", "05/01/2024"],
    ["a day the month does not have", "2025-02-30"],
  ])("%s shows the app's message and sends nothing; typing clears it", (_name, typed) => {
    const onConfirm = vi.fn();
    render(<LaunchDateDialog open onClose={() => {}} onConfirm={onConfirm} />);
    const input = screen.getByLabelText("Launch date (year-month-day)");
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    expect(screen.getByRole("alert").textContent).toBe("Please pick a valid date.");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "2025-02-03" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("checks the date itself, in Chinese too, without the web view's validation", () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    render(<LaunchDateDialog open onClose={() => {}} onConfirm={() => {}} />);
    expect((screen.getByTestId("launch-date-form") as HTMLFormElement).noValidate).toBe(true);
    fireEvent.change(screen.getByLabelText("上线日期（年-月-日）"), { target: { value: "2025-2-3" } });
    fireEvent.click(screen.getByRole("button", { name: "确认" }));
    expect(screen.getByRole("alert").textContent).toBe("请选择有效日期。");
  });

  it("a day picked from the calendar is confirmed", () => {
    const onConfirm = vi.fn();
    render(<LaunchDateDialog open initialDate="2024-05-01" onClose={() => {}} onConfirm={onConfirm} />);
    fireEvent.click(screen.getByRole("button", { name: "Pick from the calendar" }));
    fireEvent.click(screen.getByRole("button", { name: "2024-05-20" }));
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    expect(onConfirm).toHaveBeenCalledWith("2024-05-20");
  });
});
