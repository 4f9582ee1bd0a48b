import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { fail, installFakeBridge, type Responder } from "../../test/fakeBridge";
import type { Project, Task } from "../../api/types";
import { useTasksStore } from "../../stores/tasksStore";
import { useProjectsStore } from "../../stores/projectsStore";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";
import { ConfirmDialog, TaskForm, TasksPage } from "./TasksPage";
import { makeProject, makeTask } from "../../test/records";
import { renderInMainArea } from "../../test/mainArea";

const settle = () => act(async () => {});
const nowText = () => {
  const d = new Date();
  const off = -d.getTimezoneOffset();
  const pad = (n: number) => String(Math.abs(Math.trunc(n))).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:00${off >= 0 ? "+" : "-"}${pad(off / 60)}:${pad(off % 60)}`;
};

/** A back end that keeps its tasks in memory, so reloads show what the commands did. */
function backend(projects: Project[], tasks: Task[], overrides: Record<string, unknown> = {}) {
  const state = { tasks: [...tasks] };
  let n = 0;
  const replies: Record<string, unknown> = {
    list_projects: () => projects,
    list_tasks: () => state.tasks.map((t) => ({ ...t })),
    create_task: ({ input }: Record<string, unknown>) => {
      const task = makeTask({ ...(input as Partial<Task>), id: `new${++n}`, projectName: undefined });
      state.tasks = [task, ...state.tasks];
      return task;
    },
    update_task: ({ id, input }: Record<string, unknown>) => {
      state.tasks = state.tasks.map((t) => (t.id === id ? { ...t, ...(input as Partial<Task>) } : t));
      return state.tasks.find((t) => t.id === id);
    },
    toggle_task_done: ({ id, done }: Record<string, unknown>) => {
      state.tasks = state.tasks.map((t) =>
        t.id === id ? { ...t, status: done ? "done" : "pending", completedAt: done ? nowText() : null } : t,
      );
      return state.tasks.find((t) => t.id === id);
    },
    delete_task: ({ id }: Record<string, unknown>) => {
      state.tasks = state.tasks.filter((t) => t.id !== id);
      return null;
    },
    ...overrides,
  };
  return { fake: installFakeBridge(replies as Record<string, Responder>), state };
}

async function mount(projects: Project[], tasks: Task[], overrides: Record<string, unknown> = {}) {
  const b = backend(projects, tasks, overrides);
  renderInMainArea(<TasksPage />);
  await settle();
  return b;
}

const pendingSection = () => screen.getByTestId("pending-section");
const doneSection = () => screen.getByTestId("done-section");
const form = () => screen.getByTestId("task-form");
const save = () => within(form()).getByRole("button", { name: "Save" });

// The screen fetches its dialogs once it is up; here they are at hand from the start.
beforeAll(() => Promise.all([TaskForm.preload(), ConfirmDialog.preload()]));

beforeEach(() => {
  useTasksStore.setState({ tasks: [], loading: false, error: null });
  useProjectsStore.setState({ projects: [], loading: false, error: null });
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("TasksPage", () => {
  it("loads all tasks and the projects in progress when it opens", async () => {
    const { fake } = await mount([makeProject()], []);
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([
      ["list_tasks", {}],
      ["list_projects", { includeArchived: false }],
    ]);
  });

  it("without an open project the add button is off and pending tasks of archived projects stay hidden", async () => {
    await mount([makeProject({ status: "archived" })], [makeTask({ name: "Left behind" })]);
    const add = screen.getByTestId("add-task") as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    expect(add.title).toBe("Create or reactivate an in-progress or launched project first");
    expect(screen.getByText(/No in-progress or launched projects/)).toBeTruthy();
    expect(pendingSection().textContent).toContain("Pending (0)");
    expect(pendingSection().textContent).not.toContain("Left behind");
  });

  it("sums the done list's work time, in both languages and both periods", async () => {
    const now = nowText();
    const tasks = [
      makeTask({ id: "a", status: "done", completedAt: now, actualScore: 90, projectId: "gone" }),
      makeTask({ id: "b", status: "done", completedAt: now, actualScore: 30 }),
      makeTask({ id: "c", status: "done", completedAt: "2001-01-01T10:00:00+00:00", actualScore: 600 }),
    ];
    await mount([makeProject()], tasks);
    expect(screen.getByTestId("done-heading").textContent).toBe("Done today（2）· Total work hours 2h");
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    fireEvent.click(screen.getByRole("option", { name: "This week" }));
    expect(screen.getByTestId("done-heading").textContent).toBe("Done this week（2）· Total work hours 2h");
    act(() => useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") }));
    expect(screen.getByTestId("done-heading").textContent).toBe("本周完成（2）· 累计工时 2小时");
  });

  it.each<[string, (fake: ReturnType<typeof installFakeBridge>) => Promise<void>, string, Record<string, unknown>]>([
    [
      "adding",
      async () => {
        fireEvent.click(screen.getByTestId("add-task"));
        fireEvent.change(within(form()).getByLabelText("Task name"), { target: { value: "  New one  " } });
        fireEvent.change(within(form()).getByLabelText(/Task score/), { target: { value: "" } });
        fireEvent.click(within(form()).getByRole("button", { name: /Important/ }));
        fireEvent.click(save());
      },
      "create_task",
      { input: { name: "New one", projectId: "p1", value: "important", score: 1, description: "" } },
    ],
    [
      "editing",
      async () => {
        fireEvent.click(within(pendingSection()).getAllByRole("button", { name: "Edit" })[0]);
        fireEvent.change(within(form()).getByLabelText("Description"), { target: { value: "  spaced  " } });
        fireEvent.click(save());
      },
      "update_task",
      { id: "t1", input: { name: "Open task", projectId: "p1", value: "normal", score: 30, description: "  spaced  " } },
    ],
    [
      "ticking a pending task",
      async () => {
        fireEvent.click(within(pendingSection()).getByRole("button", { name: "Mark as done" }));
      },
      "toggle_task_done",
      { id: "t1", done: true },
    ],
    [
      "undoing a done task",
      async () => {
        fireEvent.click(within(doneSection()).getByRole("button", { name: "Mark as not done" }));
      },
      "toggle_task_done",
      { id: "t2", done: false },
    ],
    [
      "deleting",
      async () => {
        fireEvent.click(within(pendingSection()).getAllByRole("button", { name: "Delete" })[0]);
        expect(screen.getByRole("dialog").textContent).toContain('Delete task "Open task"? This cannot be undone.');
        fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
      },
      "delete_task",
      { id: "t1" },
    ],
  ])("%s sends its command, then reloads the whole list", async (_name, act_, command, args) => {
    const tasks = [
      makeTask({ id: "t1", name: "Open task" }),
      makeTask({ id: "t2", name: "Done task", status: "done", completedAt: nowText() }),
    ];
    const { fake } = await mount([makeProject()], tasks);
    fake.calls = [];
    await act_(fake);
    await settle();
    expect(fake.calls.map((c) => c.name)).toEqual([command, "list_tasks"]);
    expect(fake.calls[0].args).toEqual(args);
    expect(fake.calls[1].args).toEqual({});
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("the reloaded list shows the back end's state, project name included", async () => {
    await mount([makeProject()], []);
    fireEvent.click(screen.getByTestId("add-task"));
    fireEvent.change(within(form()).getByLabelText("Task name"), { target: { value: "Fresh" } });
    fireEvent.click(save());
    await settle();
    expect(pendingSection().textContent).toContain("Fresh");
    expect(pendingSection().textContent).toContain("Project");
    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(pendingSection().textContent).not.toContain("Fresh");
    expect(doneSection().textContent).toContain("Fresh");
  });

  it("a refused create keeps the form open with the text above its buttons and in the banner", async () => {
    const refusal = "目标项目必须处于进行中状态才能添加任务";
    const { fake } = await mount([makeProject()], [], { create_task: fail(refusal) });
    fireEvent.click(screen.getByTestId("add-task"));
    fireEvent.change(within(form()).getByLabelText("Task name"), { target: { value: "Typed" } });
    fireEvent.click(save());
    await settle();
    expect(within(form()).getByRole("alert").textContent).toBe(refusal);
    expect(screen.getByTestId("tasks-error").textContent).toBe(refusal);
    expect((within(form()).getByLabelText("Task name") as HTMLInputElement).value).toBe("Typed");
    expect(fake.namesCalled().filter((n) => n === "list_tasks")).toHaveLength(1);
  });

  it("a form opens without an earlier failure and shows only its own refusal", async () => {
    const refusal = "目标项目必须处于进行中状态才能添加任务";
    await mount([makeProject()], [makeTask()], { toggle_task_done: fail("任务不存在"), create_task: fail(refusal) });
    const formAlert = () => within(form()).queryByRole("alert")?.textContent ?? null;
    const banner = () => screen.queryByTestId("tasks-error")?.textContent ?? null;

    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(banner()).toBe("任务不存在");
    fireEvent.click(screen.getByTestId("add-task"));
    expect([banner(), formAlert()]).toEqual([null, null]);

    fireEvent.change(within(form()).getByLabelText("Task name"), { target: { value: "Refused" } });
    fireEvent.click(save());
    await settle();
    expect([banner(), formAlert()]).toEqual([refusal, refusal]);

    fireEvent.click(within(form()).getByRole("button", { name: "Cancel" }));
    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Edit" }));
    expect([banner(), formAlert()]).toEqual([null, null]);
  });

  it("a blank name cannot be saved", async () => {
    const { fake } = await mount([makeProject()], []);
    fireEvent.click(screen.getByTestId("add-task"));
    fireEvent.change(within(form()).getByLabelText("Task name"), { target: { value: "   " } });
    expect((save() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(form());
    await settle();
    expect(fake.namesCalled()).not.toContain("create_task");
  });

  it("a refused deletion closes the confirmation and shows the text", async () => {
    await mount([makeProject()], [makeTask()], { delete_task: fail("项目已归档，无法修改其任务") });
    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Delete" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("tasks-error").textContent).toBe("项目已归档，无法修改其任务");
  });

  it("shows loading in the pending section during every reload, and a failed load wins the banner", async () => {
    let answer: (tasks: Task[]) => void = () => {};
    const { fake } = await mount([makeProject()], [makeTask()], { toggle_task_done: fail("任务不存在") });
    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(screen.getByTestId("tasks-error").textContent).toBe("任务不存在");
    fake.replies.toggle_task_done = makeTask({ status: "done" });
    fake.replies.list_tasks = () => new Promise<Task[]>((r) => (answer = r));
    fireEvent.click(within(pendingSection()).getByRole("button", { name: "Mark as done" }));
    await settle();
    expect(pendingSection().textContent).toContain("Loading…");
    await act(async () => answer([]));
    expect(pendingSection().textContent).toContain("No pending tasks.");
    fake.replies.list_tasks = fail("数据库错误: disk I/O error");
    await act(async () => useTasksStore.getState().load());
    expect(screen.getByTestId("tasks-error").textContent).toBe("数据库错误: disk I/O error");
  });
});
