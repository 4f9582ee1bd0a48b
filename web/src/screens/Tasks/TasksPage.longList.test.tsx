import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { installFakeBridge, type Responder } from "../../test/fakeBridge";
import type { Task } from "../../api/types";
import { useTasksStore } from "../../stores/tasksStore";
import { useProjectsStore } from "../../stores/projectsStore";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";
import { makeProject, makeTask, rfcLocal } from "../../test/records";
import { renderInMainArea } from "../../test/mainArea";
import { fakeItemHeights, scrollMainTo } from "../../test/layout";
import { ConfirmDialog, TaskForm, TasksPage } from "./TasksPage";

// Every drawn task row shows its score, so the calls count the rows drawn.
const drawn = vi.hoisted(() => ({ rows: 0 }));
vi.mock("../../lib/format", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../lib/format")>();
  return {
    ...real,
    formatScore: (n: number) => {
      drawn.rows++;
      return real.formatScore(n);
    },
  };
});

const settle = () => act(async () => {});
// Every row measures as tall as a row drawn in the app.
const ROW = 38;

/** Years of work: a few thousand open tasks and many more done long ago. */
function history(pendingCount: number, doneCount: number): Task[] {
  const tasks: Task[] = [];
  for (let i = 0; i < pendingCount; i++) tasks.push(makeTask({ id: `p${i}`, name: `Open ${i}` }));
  for (let i = 0; i < doneCount; i++) {
    tasks.push(makeTask({ id: `d${i}`, name: `Old ${i}`, status: "done", completedAt: rfcLocal(2023, 1 + (i % 12), 1 + (i % 28), 10) }));
  }
  return tasks;
}

const nowLocal = () => {
  const d = new Date();
  return rfcLocal(d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes());
};

/** A back end that keeps its tasks in memory, as the real one does across reloads. */
function backend(tasks: Task[]) {
  let state = tasks;
  return installFakeBridge({
    list_projects: () => [makeProject()],
    list_tasks: () => state.map((t) => ({ ...t })),
    toggle_task_done: (({ id, done }: { id: string; done: boolean }) => {
      const changed = (t: Task): Task => ({ ...t, status: done ? "done" : "pending", completedAt: done ? nowLocal() : null });
      state = state.map((t) => (t.id === id ? changed(t) : t));
      return state.find((t) => t.id === id);
    }) as Responder,
  });
}

const pendingSection = () => screen.getByTestId("pending-section");
const doneSection = () => screen.getByTestId("done-section");

// The screen fetches its dialogs once it is up; here they are at hand from the start.
beforeAll(() => Promise.all([TaskForm.preload(), ConfirmDialog.preload()]));

beforeEach(() => {
  useTasksStore.setState({ tasks: [], loading: false, error: null });
  useProjectsStore.setState({ projects: [], loading: false, error: null });
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
  fakeItemHeights(() => ROW);
});

afterEach(() => {
  vi.restoreAllMocks();
});

// Tens of thousands of tasks through the fake DOM take seconds on a busy
// machine: the limit is there only to stop a case that hangs.
describe("TasksPage with a long history", { timeout: 30_000 }, () => {
  it("draws a screenful of thousands of pending tasks, and a task ticked far down the list moves to the done list", async () => {
    const fake = backend(history(5_000, 20_000));
    renderInMainArea(<TasksPage />);
    await settle();
    expect(pendingSection().textContent).toContain("Pending (5000)");
    const list = within(pendingSection()).getByRole("list");
    expect(list.style.height).toBe(`${5_000 * ROW}px`);
    expect(within(list).getAllByRole("listitem").length).toBeLessThan(60);
    expect(screen.getByTestId("done-heading").textContent).toBe("Done today（0）· Total work hours 0min");

    act(() => scrollMainTo(3_000 * ROW));
    fireEvent.click(within(screen.getByText("Open 3000").closest(".group") as HTMLElement).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(fake.calls.filter((c) => c.name === "toggle_task_done").map((c) => c.args)).toEqual([{ id: "p3000", done: true }]);
    expect(pendingSection().textContent).toContain("Pending (4999)");
    expect(within(doneSection()).getByText("Open 3000")).toBeTruthy();
    expect(screen.getByTestId("done-heading").textContent).toBe("Done today（1）· Total work hours 30min");
  });

  it("a tick and the reload after it draw only the rows they change, and the others keep their elements", async () => {
    backend(history(5_000, 1_000));
    renderInMainArea(<TasksPage />);
    await settle();
    const kept = screen.getByText("Open 5").closest(".group");
    expect(kept).toBeTruthy();

    drawn.rows = 0;
    fireEvent.click(within(screen.getByText("Open 0").closest(".group") as HTMLElement).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(within(doneSection()).getByText("Open 0")).toBeTruthy();
    expect(pendingSection().textContent).toContain("Pending (4999)");
    // The ticked row in the done list and the one that moved into the drawn part.
    expect(drawn.rows).toBeLessThanOrEqual(2);
    expect(screen.getByText("Open 5").closest(".group")).toBe(kept);
  });

  it("redrawing the screen for something else does not draw its rows again", async () => {
    backend(history(5_000, 1_000));
    renderInMainArea(<TasksPage />);
    await settle();
    expect(drawn.rows).toBeGreaterThan(0);

    drawn.rows = 0;
    fireEvent.click(screen.getByTestId("add-task"));
    fireEvent.click(within(screen.getByTestId("task-form")).getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    fireEvent.click(screen.getByRole("option", { name: "This week" }));
    expect(screen.getByTestId("done-heading").textContent).toContain("Done this week（0）");
    expect(drawn.rows).toBe(0);
  });
});
