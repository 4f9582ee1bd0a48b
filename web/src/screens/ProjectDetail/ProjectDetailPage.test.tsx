import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { fail, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import type { AiLogEntry, Project, ProjectDetail, Task } from "../../api/types";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";
import { todayLocal } from "../../lib/dates";
import { ProjectDetailPage } from "./ProjectDetailPage";
import { makeProject, makeTask } from "../../test/records";
import { renderInMainArea } from "../../test/mainArea";
import { fakeItemHeights, scrollMainTo } from "../../test/layout";

const settle = () => act(async () => {});

function detailOf(project: Partial<Project>, pending: Task[] = [], done: Task[] = []): ProjectDetail {
  const groups = new Map<string, Task[]>();
  for (const t of done) groups.set(t.completedAt!.slice(0, 10), [...(groups.get(t.completedAt!.slice(0, 10)) ?? []), t]);
  return {
    project: makeProject(project),
    pendingTasks: pending,
    doneGroups: [...groups].map(([date, tasks]) => ({ date, tasks, score: tasks.reduce((s, t) => s + t.actualScore, 0) })),
  };
}

async function mount(detail: ProjectDetail | (() => unknown), replies: Record<string, unknown> = {}): Promise<FakeBridge> {
  const fake = installFakeBridge({
    get_project_detail: detail,
    list_project_logs: [],
    ...replies,
  });
  renderInMainArea(
    <MemoryRouter initialEntries={["/projects/p1"]}>
      <Routes>
        <Route path="/projects/:id" element={<ProjectDetailPage />} />
        <Route path="/projects" element={<p>projects screen</p>} />
      </Routes>
    </MemoryRouter>,
  );
  await settle();
  return fake;
}

const header = () => screen.getByTestId("detail-header");
const headerButtons = () =>
  within(header())
    .queryAllByRole("button")
    .map((b) => b.getAttribute("aria-label") ?? b.textContent);
const banner = () => screen.queryByTestId("detail-error")?.textContent ?? null;
const dialog = () => screen.getByRole("dialog");

beforeEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("ProjectDetailPage", () => {
  it("loads the detail and the logs, and shows the timeline by day", async () => {
    const done = [
      makeTask({ id: "d1", status: "done", completedAt: "2025-03-02T00:01:00+08:00", actualScore: 90 }),
      makeTask({ id: "d2", status: "done", completedAt: "2025-03-02T08:00:00+08:00", actualScore: 30 }),
      makeTask({ id: "d3", status: "done", completedAt: "2025-03-01T23:59:00+08:00", actualScore: 22.5 }),
    ];
    const fake = await mount(detailOf({ totalScore: 142.5 }, [makeTask({ id: "t1", name: "Todo" })], done));
    expect(fake.calls).toEqual([
      { name: "get_project_detail", args: { id: "p1" } },
      { name: "list_project_logs", args: { projectId: "p1" } },
    ]);
    expect(screen.getByTestId("detail-total").textContent).toBe("142.5");
    expect(screen.getByTestId("pending-tasks").textContent).toContain("Pending tasks (1)");
    const groups = screen.getAllByTestId("done-group").map((g) => g.firstChild?.textContent);
    expect(groups).toEqual(["2025-03-02 · 2 items · 120 pts", "2025-03-01 · 1 items · 22.5 pts"]);
    expect(screen.queryByTestId("log-chips")).toBeNull();
    expect(screen.getByTestId("generate-review").textContent).toBe("Generate / overwrite today's review");
  });

  it.each<[string, Partial<Project>, string[]]>([
    ["active", { status: "active" }, ["Mark as core", "Edit project", "Mark as launched", "Archive", "Delete project"]],
    ["live and core", { status: "live", isCore: true }, ["Unmark core", "Edit project", "Back to in progress", "Change launch date", "Archive", "Delete project"]],
    ["archived", { status: "archived", isCore: true }, ["Reactivate"]],
  ])("a project %s offers its actions", async (_name, project, actions) => {
    await mount(detailOf(project));
    expect(headerButtons()).toEqual(actions);
  });

  it("an archived project ends its task list; reactivating brings back every action without a confirmation", async () => {
    let status: Project["status"] = "archived";
    const done = [makeTask({ id: "d", status: "done", completedAt: "2025-03-01T10:00:00+08:00" })];
    const fake = await mount(() => detailOf({ status }, [], done), {
      reactivate_project: () => {
        status = "active";
        return makeProject();
      },
    });
    expect(screen.queryByTestId("add-task")).toBeNull();
    expect(screen.getByText("This project has ended and no longer accepts new tasks.")).toBeTruthy();
    expect((within(screen.getByTestId("timeline")).getByRole("button", { name: "Mark as not done" }) as HTMLButtonElement).disabled).toBe(true);
    fake.calls = [];
    fireEvent.click(within(header()).getByRole("button", { name: "Reactivate" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.namesCalled()).toEqual(["reactivate_project", "get_project_detail"]);
    expect(screen.getByTestId("add-task")).toBeTruthy();
    expect(screen.getByText("No pending tasks.")).toBeTruthy();
    expect(headerButtons()).toContain("Archive");
  });

  it.each<[string, Partial<Project>, () => void, string, Record<string, unknown>]>([
    ["marking core", {}, () => fireEvent.click(screen.getByTestId("mark-core")), "set_core_project", { id: "p1", core: true }],
    ["unmarking core", { isCore: true }, () => fireEvent.click(screen.getByTestId("unmark-core")), "set_core_project", { id: "p1", core: false }],
    ["taking back to in progress", { status: "live" }, () => fireEvent.click(screen.getByTestId("launch")), "unlaunch_project", { id: "p1" }],
    [
      "launching with today proposed",
      {},
      () => {
        fireEvent.click(screen.getByTestId("launch"));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Confirm" }));
      },
      "launch_project",
      { id: "p1", date: todayLocal() },
    ],
    [
      "changing the launch date, its stored date proposed",
      { status: "live", launchedAt: "2024-05-01T09:30:00+08:00" },
      () => {
        fireEvent.click(screen.getByTestId("edit-launch-date"));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Confirm" }));
      },
      "set_launch_date",
      { id: "p1", date: "2024-05-01" },
    ],
    [
      "archiving",
      { name: "Book" },
      () => {
        expect(headerButtons()).toContain("Archive");
        fireEvent.click(screen.getByTestId("archive"));
        expect(dialog().textContent).toContain('Archiving "Book" moves it to the archived section');
        fireEvent.click(within(dialog()).getByRole("button", { name: "Archive" }));
      },
      "archive_project",
      { id: "p1" },
    ],
    [
      "editing the project",
      { name: "Old", icon: "🎯" },
      () => {
        fireEvent.click(screen.getByTestId("edit-project"));
        fireEvent.change(within(dialog()).getByLabelText("Project name"), { target: { value: "New " } });
        fireEvent.click(within(dialog()).getByRole("button", { name: "Save" }));
      },
      "update_project",
      { id: "p1", input: { name: "New", icon: "🎯", description: "" } },
    ],
    [
      "adding a task",
      { name: "Book" },
      () => {
        fireEvent.click(screen.getByTestId("add-task"));
        expect(dialog().textContent).toContain('Add a task to "Book"');
        fireEvent.change(within(dialog()).getByLabelText("Task name"), { target: { value: "Chapter" } });
        fireEvent.click(within(dialog()).getByRole("button", { name: "Save" }));
      },
      "create_task",
      { input: { name: "Chapter", projectId: "p1", value: "normal", score: 1, description: "" } },
    ],
    [
      "editing a task",
      {},
      () => {
        fireEvent.click(within(screen.getByTestId("pending-tasks")).getByRole("button", { name: "Edit" }));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Save" }));
      },
      "update_task",
      { id: "t1", input: { name: "Todo", projectId: "p1", value: "normal", score: 30, description: "" } },
    ],
    [
      "ticking a pending task",
      {},
      () => fireEvent.click(within(screen.getByTestId("pending-tasks")).getByRole("button", { name: "Mark as done" })),
      "toggle_task_done",
      { id: "t1", done: true },
    ],
    [
      "undoing a timeline task",
      {},
      () => fireEvent.click(within(screen.getByTestId("timeline")).getByRole("button", { name: "Mark as not done" })),
      "toggle_task_done",
      { id: "d1", done: false },
    ],
    [
      "deleting a task",
      {},
      () => {
        fireEvent.click(within(screen.getByTestId("pending-tasks")).getByRole("button", { name: "Delete" }));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Delete" }));
      },
      "delete_task",
      { id: "t1" },
    ],
  ])("%s sends its command, closes its dialog and reloads the detail", async (_name, project, act_, command, args) => {
    const pending = [makeTask({ id: "t1", name: "Todo" })];
    const done = [makeTask({ id: "d1", status: "done", completedAt: "2025-03-01T10:00:00+08:00" })];
    const fake = await mount(detailOf(project, pending, done), { [command]: null });
    fake.calls = [];
    act_();
    await settle();
    expect(fake.calls.map((c) => c.name)).toEqual([command, "get_project_detail"]);
    expect(fake.calls[0].args).toEqual(args);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each<[string, () => void, string, string]>([
    [
      "deleting a project that still has tasks",
      () => {
        fireEvent.click(screen.getByTestId("delete-project"));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Delete" }));
      },
      "delete_project",
      "项目内存在任务，无法删除（请先删除或移出全部任务）",
    ],
    [
      "a second core project",
      () => fireEvent.click(screen.getByTestId("mark-core")),
      "set_core_project",
      "已存在核心项目「Book」，请先取消该项目的核心标记",
    ],
    [
      "an archive",
      () => {
        fireEvent.click(screen.getByTestId("archive"));
        fireEvent.click(within(dialog()).getByRole("button", { name: "Archive" }));
      },
      "archive_project",
      "数据库错误: disk full",
    ],
  ])("a refused %s closes its dialog, keeps the screen and shows the text unchanged", async (_name, act_, command, text) => {
    const fake = await mount(detailOf({}, [makeTask()]), { [command]: fail(text) });
    fake.calls = [];
    act_();
    await settle();
    expect(banner()).toBe(text);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.namesCalled()).toEqual([command]);
    expect(screen.getByTestId("detail-name")).toBeTruthy();
  });

  it("a refused task keeps the form open with the text; a later reload clears it", async () => {
    const fake = await mount(detailOf({}), { create_task: fail("任务名称不能为空") });
    fireEvent.click(screen.getByTestId("add-task"));
    fireEvent.change(within(dialog()).getByLabelText("Task name"), { target: { value: "x" } });
    fireEvent.click(within(dialog()).getByRole("button", { name: "Save" }));
    await settle();
    expect(within(dialog()).getByRole("alert").textContent).toBe("任务名称不能为空");
    expect(banner()).toBe("任务名称不能为空");
    fireEvent.click(within(dialog()).getByRole("button", { name: "Cancel" }));
    fake.replies.set_core_project = null;
    fireEvent.click(screen.getByTestId("mark-core"));
    await settle();
    expect(banner()).toBeNull();
  });

  it("a form opens without an earlier failure, and the other form never shows the refusal of one", async () => {
    await mount(detailOf({}, [makeTask()]), {
      delete_project: fail("项目内存在任务，无法删除（请先删除或移出全部任务）"),
      create_task: fail("任务名称不能为空"),
    });
    const formAlert = () => within(dialog()).queryByRole("alert")?.textContent ?? null;

    fireEvent.click(screen.getByTestId("delete-project"));
    fireEvent.click(within(dialog()).getByRole("button", { name: "Delete" }));
    await settle();
    expect(banner()).toBe("项目内存在任务，无法删除（请先删除或移出全部任务）");
    fireEvent.click(screen.getByTestId("add-task"));
    expect([banner(), formAlert()]).toEqual([null, null]);

    fireEvent.change(within(dialog()).getByLabelText("Task name"), { target: { value: "x" } });
    fireEvent.click(within(dialog()).getByRole("button", { name: "Save" }));
    await settle();
    expect([banner(), formAlert()]).toEqual(["任务名称不能为空", "任务名称不能为空"]);

    fireEvent.click(within(dialog()).getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByTestId("edit-project"));
    expect(within(dialog()).getByText("Edit project")).toBeTruthy();
    expect([banner(), formAlert()]).toEqual([null, null]);
  });

  it("deleting an empty project goes to the projects screen", async () => {
    const fake = await mount(detailOf({}), { delete_project: null });
    fireEvent.click(screen.getByTestId("delete-project"));
    fireEvent.click(within(dialog()).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.getByText("projects screen")).toBeTruthy();
    expect(fake.namesCalled().filter((n) => n === "get_project_detail")).toHaveLength(1);
  });

  it("a failed first load shows its text in place of the screen; a failed reload keeps the detail", async () => {
    await mount(() => {
      throw "项目不存在";
    });
    expect(screen.getByText("项目不存在")).toBeTruthy();
    expect(screen.queryByTestId("detail-header")).toBeNull();
  });

  it("a failed reload keeps the shown detail and puts the text in the banner", async () => {
    const fake = await mount(detailOf({ name: "Kept" }), { set_core_project: null });
    fake.replies.get_project_detail = fail("数据库错误: locked");
    fireEvent.click(screen.getByTestId("mark-core"));
    await settle();
    expect(screen.getByTestId("detail-name").textContent).toBe("Kept");
    expect(banner()).toBe("数据库错误: locked");
  });

  it("generating a review twice on one day opens the new content and keeps one chip for the day", async () => {
    let logs: AiLogEntry[] = [{ logDate: "2025-03-01", filePath: "logs/p1/2025-03-01.md", createdAt: "" }];
    let n = 0;
    const fake = await mount(detailOf({}), {
      list_project_logs: () => logs,
      analyze_project: () => {
        n += 1;
        logs = [{ logDate: "2025-03-05", filePath: "", createdAt: "" }, logs[logs.length - 1]];
        return { projectId: "p1", logDate: "2025-03-05", content: `# Review ${n}`, createdAt: "" };
      },
    });
    for (let i = 0; i < 2; i++) {
      fireEvent.click(screen.getByTestId("generate-review"));
      await settle();
    }
    expect(fake.calls.filter((c) => c.name === "analyze_project").map((c) => c.args)).toEqual([
      { projectId: "p1" },
      { projectId: "p1" },
    ]);
    const chips = within(screen.getByTestId("log-chips")).getAllByRole("button");
    expect(chips.map((c) => c.textContent)).toEqual(["2025-03-05", "2025-03-01"]);
    expect(chips.map((c) => c.getAttribute("aria-pressed"))).toEqual(["true", "false"]);
    const open = screen.getByTestId("open-log");
    expect(open.querySelector("h1")?.textContent).toBe("Review 2");
    expect(open.textContent).toContain("Review log 2025-03-05 · generated on 2025-03-05");
  });

  it("the review button reads analyzing while it runs and is off", async () => {
    let answer: (v: unknown) => void = () => {};
    await mount(detailOf({}), { analyze_project: () => new Promise((r) => (answer = r)) });
    fireEvent.click(screen.getByTestId("generate-review"));
    await settle();
    const button = screen.getByTestId("generate-review") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("Analyzing… (may take tens of seconds)");
    await act(async () => answer({ projectId: "p1", logDate: "2025-03-05", content: "ok", createdAt: "" }));
    expect(button.disabled).toBe(false);
  });

  it.each([
    ["en", "ai.no_api_key", "No AI interface configured yet. Add your API key in Settings first."],
    ["zh-CN", "ai.no_api_key", "尚未配置 AI 接口，请先在「设置」中配置 API Key"],
    ["en", "command analyze_project not found", "command analyze_project not found"],
    ["en", "ai.request: timed out", "ai.request: timed out"],
  ] as const)("in %s a failed review with %j shows %j", async (locale, error, shown) => {
    useLocaleStore.setState({ locale, t: makeTranslator(locale) });
    await mount(detailOf({}), { analyze_project: fail(error) });
    fireEvent.click(screen.getByTestId("generate-review"));
    await settle();
    expect(banner()).toBe(shown);
  });

  it("a log chip opens its log; a failure goes to the banner unchanged", async () => {
    const fake = await mount(detailOf({}), {
      list_project_logs: [
        { logDate: "2025-03-02", filePath: "", createdAt: "" },
        { logDate: "2025-03-01", filePath: "", createdAt: "" },
      ],
      get_project_log: ({ logDate }: Record<string, unknown>) => {
        if (logDate === "2025-03-01") throw "ai.log_not_found";
        return "**Strong** week";
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "2025-03-02" }));
    await settle();
    expect(fake.calls.at(-1)).toEqual({ name: "get_project_log", args: { projectId: "p1", logDate: "2025-03-02" } });
    expect(screen.getByTestId("open-log").querySelector("strong")?.textContent).toBe("Strong");
    fireEvent.click(screen.getByRole("button", { name: "2025-03-01" }));
    await settle();
    expect(banner()).toBe("ai.log_not_found");
    expect(screen.getByTestId("open-log").textContent).toContain("2025-03-02");
  });

  it("a failed log list shows no chips and no error", async () => {
    await mount(detailOf({}), { list_project_logs: fail("数据库错误: x") });
    expect(screen.queryByTestId("log-chips")).toBeNull();
    expect(banner()).toBeNull();
  });
});

// Thousands of tasks through the fake DOM take seconds on a busy machine:
// the limit is there only to stop a case that hangs.
describe("ProjectDetailPage with a long history", { timeout: 30_000 }, () => {
  // 400 days of five tasks each: the timeline is its days' lines and their rows in one list.
  const days = Array.from({ length: 400 }, (_, d) => {
    const date = new Date(2024, 0, 1 + d);
    return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`;
  }).reverse();
  const long = (): ProjectDetail => ({
    project: makeProject(),
    pendingTasks: Array.from({ length: 300 }, (_, i) => makeTask({ id: `p${i}`, name: `Open ${i}` })),
    doneGroups: days.map((date) => ({
      date,
      score: 150,
      tasks: Array.from({ length: 5 }, (_, i) => makeTask({ id: `${date}-${i}`, name: `Done ${date} #${i}`, status: "done", completedAt: `${date}T10:00:00+08:00` })),
    })),
  });
  const drawnTimeline = () =>
    within(screen.getByRole("list", { name: "Completion timeline" }))
      .getAllByRole("listitem")
      .map((item) => item.textContent ?? "");

  beforeEach(() => fakeItemHeights(() => 36));
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("draws a window of each list, every day's line right before its tasks, also far down", async () => {
    await mount(long());
    expect(screen.getByTestId("pending-tasks").textContent).toContain("Pending tasks (300)");
    const pending = within(screen.getByRole("list", { name: "Pending tasks (300)" })).getAllByRole("listitem");
    expect(pending.length).toBeLessThan(60);
    expect(screen.getByRole("list", { name: "Completion timeline" }).getAttribute("style")).toContain(`height: ${400 * 6 * 36}px`);

    // The stand-in layout starts every list at the top of the main area.
    act(() => scrollMainTo(200 * 6 * 36));
    const drawn = drawnTimeline();
    expect(drawn.length).toBeLessThan(60);
    const dayLine = drawn.findIndex((text) => text.startsWith(`${days[200]} · 5 items · 150 pts`));
    expect(dayLine).toBeGreaterThanOrEqual(0);
    expect(drawn.slice(dayLine + 1, dayLine + 6).map((text) => text.slice(0, `Done ${days[200]} #0`.length))).toEqual(
      [0, 1, 2, 3, 4].map((i) => `Done ${days[200]} #${i}`),
    );
    expect(drawn.some((text) => text.startsWith(`${days[0]} ·`))).toBe(false);
  });
});
