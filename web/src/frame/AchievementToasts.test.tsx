import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { useToastStore } from "../stores/toastStore";
import { advance } from "../test/qor";
import { AchievementToasts } from "./AchievementToasts";

function Where() {
  return <span data-testid="where">{useLocation().pathname}</span>;
}

const notice = (id: string) => ({ id, icon: "🏆", category: "start" });
const names = () => screen.queryAllByTestId("achievement-toast").map((el) => el.querySelector("p:last-child")!.textContent);
const push = (...ids: string[]) => act(() => useToastStore.getState().push(ids.map(notice)));

function mount() {
  render(
    <MemoryRouter initialEntries={["/tasks"]}>
      <AchievementToasts />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("AchievementToasts", () => {
  it("four notices in one event leave the last three, oldest on top", () => {
    mount();
    push("first_task", "ten_tasks", "one_hour", "first_critical");
    expect(names()).toEqual(["Warming Up", "One Hour", "Critical Hit"]);
    expect(screen.getAllByRole("status")).toHaveLength(3);
  });

  it("each toast leaves 5 s after it appeared, whatever arrives meanwhile", async () => {
    mount();
    push("first_task");
    await advance(3000);
    push("ten_tasks");
    await advance(1999);
    expect(screen.getAllByTestId("achievement-toast")).toHaveLength(2);
    await advance(1);
    expect(screen.getAllByTestId("achievement-toast")).toHaveLength(1);
    await advance(2999);
    expect(screen.getAllByTestId("achievement-toast")).toHaveLength(1);
    await advance(1);
    expect(screen.queryAllByTestId("achievement-toast")).toHaveLength(0);
  });

  it("each toast shows its badge, the title line and the achievement's name", () => {
    mount();
    push("first_task");
    const toast = screen.getByTestId("achievement-toast");
    expect(toast.textContent).toBe("Achievement unlockedFirst Step");
    expect(toast.querySelector("[data-badge]")).not.toBeNull();
  });

  it("a click on the card dismisses it and opens Achievements; the close button only dismisses", () => {
    mount();
    push("first_task", "ten_tasks");
    const [first, second] = screen.getAllByTestId("achievement-toast");
    fireEvent.click(within(first).getByRole("button", { name: "Close" }));
    expect(screen.getAllByTestId("achievement-toast")).toHaveLength(1);
    expect(screen.getByTestId("where").textContent).toBe("/tasks");
    fireEvent.click(second);
    expect(screen.queryAllByTestId("achievement-toast")).toHaveLength(0);
    expect(screen.getByTestId("where").textContent).toBe("/achievements");
  });

  it("draws nothing without toasts", () => {
    mount();
    expect(screen.queryByRole("status")).toBeNull();
  });
});
