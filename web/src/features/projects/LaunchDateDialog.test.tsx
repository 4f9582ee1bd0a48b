import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { LaunchDateDialog } from "./LaunchDateDialog";
import { todayLocal } from "../../lib/dates";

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

  it("an emptied date shows the hint and sends nothing; typing clears it", () => {
    const onConfirm = vi.fn();
    render(<LaunchDateDialog open onClose={() => {}} onConfirm={onConfirm} />);
    const input = screen.getByLabelText("Launch date (year-month-day)");
    fireEvent.change(input, { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    expect(screen.getByRole("alert").textContent).toBe("Please pick a valid date.");
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "2025-02-03" } });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
