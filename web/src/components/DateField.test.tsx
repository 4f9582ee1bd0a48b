import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { useLocaleStore } from "../stores/localeStore";
import { makeTranslator } from "../i18n/translate";
import { todayLocal } from "../lib/dates";
import { DateField } from "./DateField";

function Harness({ initial, onChange }: { initial: string; onChange?: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <DateField
      id="d"
      label="Day"
      value={value}
      onChange={(v) => {
        setValue(v);
        onChange?.(v);
      }}
    />
  );
}

const field = () => screen.getByLabelText("Day") as HTMLInputElement;
const openCalendar = () => fireEvent.click(screen.getByTestId("date-field-calendar"));
const month = () => screen.getByTestId("calendar-month").textContent;

beforeEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("DateField", () => {
  it("is a plain text field that shows the date as year-month-day", () => {
    render(<Harness initial="2024-05-01" />);
    expect(field().type).toBe("text");
    expect(field().value).toBe("2024-05-01");
    expect(field().placeholder).toBe("YYYY-MM-DD");
  });

  it("opens the calendar on the field's month, Monday first, and a picked day fills the field", () => {
    const onChange = vi.fn();
    render(<Harness initial="2024-05-01" onChange={onChange} />);
    openCalendar();
    expect(month()).toBe("2024-05");
    const days = within(screen.getByTestId("calendar")).getAllByRole("button", { pressed: false });
    expect(days[0].getAttribute("aria-label")).toBe("2024-04-29");
    expect(screen.getByRole("button", { name: "2024-05-01" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "2024-05-17" }));
    expect(onChange).toHaveBeenLastCalledWith("2024-05-17");
    expect(field().value).toBe("2024-05-17");
    expect(screen.queryByTestId("calendar")).toBeNull();
  });

  it("steps across the year's end in both directions", () => {
    render(<Harness initial="2024-12-31" />);
    openCalendar();
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect(month()).toBe("2025-01");
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    expect(month()).toBe("2024-11");
  });

  it("an unreadable field opens on this month; a press outside closes the calendar", () => {
    render(<Harness initial="2025-02-30" />);
    openCalendar();
    expect(month()).toBe(todayLocal().slice(0, 7));
    act(() => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(screen.queryByTestId("calendar")).toBeNull();
  });

  it("names the weekdays in the page's language", () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    render(<Harness initial="2024-05-01" />);
    fireEvent.click(screen.getByRole("button", { name: "从日历中选择" }));
    const head = within(screen.getByTestId("calendar")).getAllByText(/^[一二三四五六日]$/).map((e) => e.textContent);
    expect(head).toEqual(["一", "二", "三", "四", "五", "六", "日"]);
  });
});
