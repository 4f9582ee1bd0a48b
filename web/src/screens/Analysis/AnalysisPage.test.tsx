import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { renderToString } from "react-dom/server";
import type { AnalysisPeriod, AnalysisView, Task } from "../../api/types";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { fail, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { AnalysisPage } from "./AnalysisPage";
import { renderInMainArea } from "../../test/mainArea";
import { fakeItemHeights } from "../../test/layout";

beforeAll(() => {
  // The chart measures its box; jsdom has no layout to observe, so it stays empty here.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

function task(id: string, projectId: string, projectName: string, actualScore: number): Task {
  return {
    id,
    projectId,
    name: `Task ${id}`,
    description: null,
    value: "normal",
    score: actualScore,
    status: "done",
    createdAt: "2025-03-03T09:00:00+08:00",
    updatedAt: "2025-03-03T10:00:00+08:00",
    completedAt: "2025-03-03T10:00:00+08:00",
    actualScore,
    projectName,
    projectIcon: "🚀",
  };
}

const emptyView = (periodKey = "2025-03-03"): AnalysisView => ({
  periodKey,
  tasks: [],
  totalScore: 0,
  taskCount: 0,
  byProject: [],
  report: null,
});

const busyView: AnalysisView = {
  periodKey: "2025-W10",
  tasks: [task("a", "p1", "Atlas", 300), task("b", "p2", "Beacon", 120), task("c", "p1", "Atlas", 60)],
  totalScore: 480,
  taskCount: 3,
  byProject: [
    { projectId: "p1", projectName: "Atlas", projectIcon: "🚀", taskCount: 2, score: 360 },
    { projectId: "p2", projectName: "Beacon", projectIcon: "", taskCount: 1, score: 120 },
  ],
  report: null,
};

const report = (content: string) => ({ periodKey: "2025-03-03", content, createdAt: "2025-03-03T18:30:00+08:00" });

/** A reply the test hands out when it chooses to. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

function setup(replies: Record<string, unknown>): FakeBridge {
  const fake = installFakeBridge({ qor_get_work_schedule: null, ...replies });
  renderInMainArea(<AnalysisPage />);
  return fake;
}

const tab = (name: RegExp) => screen.getByRole("tab", { name });
const analysisCalls = (fake: FakeBridge) => fake.calls.filter((c) => c.name === "get_analysis").map((c) => c.args.period);

describe("AnalysisPage totals", () => {
  it("an empty day: zero items, zero time, nothing to review", async () => {
    const fake = setup({ get_analysis: emptyView() });
    await settle();
    expect(fake.calls.map((c) => c.name).sort()).toEqual(["get_analysis", "qor_get_work_schedule"]);
    expect(screen.getByTestId("task-count").textContent).toBe("0 items");
    expect(screen.getByTestId("total-time").textContent).toBe("0min（0%）");
    expect(screen.getByText("No completed records on this day.")).toBeTruthy();
    const button = screen.getByTestId("generate-analysis") as HTMLButtonElement;
    expect(button.textContent).toBe("No completed records in this period");
    expect(button.disabled).toBe(true);
  });

  it("an empty day in Chinese", async () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    setup({ get_analysis: emptyView() });
    await settle();
    expect(screen.getByTestId("task-count").textContent).toBe("0 项");
    expect(screen.getByTestId("total-time").textContent).toBe("0分（0%）");
  });

  it.each<[string, unknown, string]>([
    ["no schedule: the 480-minute day", null, "1d（100%）"],
    ["a failed schedule read: the default day", fail("尚未登录"), "1d（100%）"],
    ["09:00 to 18:00 on five days: a 540-minute day", { workdays: [true, true, true, true, true, false, false], start: "09:00", end: "18:00" }, "1d（89%）"],
  ])("%s", async (_name, scheduleReply, text) => {
    setup({ get_analysis: { ...busyView, periodKey: "2025-03-03", byProject: [] }, qor_get_work_schedule: scheduleReply });
    await settle();
    expect(screen.getByTestId("total-time").textContent).toBe(text);
  });

  it.each<[AnalysisPeriod, RegExp, boolean, string]>([
    ["today", /Today/, false, "Completed tasks"],
    ["yesterday", /Yesterday/, false, "Completed tasks"],
    ["week", /This week/, true, "Completion records"],
    ["last_week", /Last week/, true, "Completion records"],
  ])("%s: chart and project list only on the week tabs", async (period, name, chart, heading) => {
    const fake = setup({ get_analysis: busyView });
    await settle();
    fireEvent.click(tab(name));
    await settle();
    expect(analysisCalls(fake).at(-1)).toBe(period);
    expect(!!screen.queryByTestId("project-breakdown")).toBe(chart);
    const list = within(screen.getByTestId("done-tasks"));
    expect(list.getByText(heading)).toBeTruthy();
    expect(list.getAllByText(/^Task [abc]$/)).toHaveLength(3);
    expect(list.getAllByText(/^\d\d-\d\d \d\d:\d\d$/)).toHaveLength(3);
    if (chart) {
      const rows = within(screen.getByTestId("project-scores")).getAllByRole("listitem");
      expect(rows.map((r) => r.textContent)).toEqual(["🚀Atlas2 items360 pts", "📁Beacon1 items120 pts"]);
    }
  });
});

describe("AnalysisPage replies", () => {
  it("shows the loading line in its very first drawing, before any call has answered", () => {
    installFakeBridge({ qor_get_work_schedule: null, get_analysis: emptyView() });
    const first = renderToString(<AnalysisPage />);
    expect(first).toContain("Loading…");
    expect(first).not.toContain("task-count");
  });

  it("a late reply for a tab already left does not replace the current tab", async () => {
    const today = deferred<AnalysisView>();
    const week = deferred<AnalysisView>();
    setup({ get_analysis: (args: Record<string, unknown>) => (args.period === "today" ? today.promise : week.promise) });
    await settle();
    expect(screen.getByText("Loading…")).toBeTruthy();

    fireEvent.click(tab(/This week/));
    week.resolve(busyView);
    await settle();
    expect(screen.getByTestId("project-breakdown")).toBeTruthy();

    today.resolve(emptyView());
    await settle();
    expect(tab(/This week/).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByTestId("task-count").textContent).toBe("3 items");
    expect(screen.getByTestId("project-breakdown")).toBeTruthy();
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("switching tabs hides the content until the new load ends, and a late failure of the old tab is not shown", async () => {
    const today = deferred<AnalysisView>();
    const yesterday = deferred<AnalysisView>();
    let first = true;
    setup({
      get_analysis: (args: Record<string, unknown>) => {
        if (args.period === "yesterday") return yesterday.promise;
        if (first) {
          first = false;
          return emptyView();
        }
        return today.promise;
      },
    });
    await settle();
    expect(screen.getByTestId("totals")).toBeTruthy();

    fireEvent.click(tab(/Yesterday/));
    fireEvent.click(tab(/Today/));
    fireEvent.click(tab(/Yesterday/));
    await settle();
    expect(screen.queryByTestId("totals")).toBeNull();
    expect(screen.getByText("Loading…")).toBeTruthy();

    today.reject("数据库错误: disk I/O error");
    await settle();
    expect(screen.queryByTestId("load-error")).toBeNull();
    expect(screen.getByText("Loading…")).toBeTruthy();

    yesterday.resolve({ ...busyView, periodKey: "2025-03-02" });
    await settle();
    expect(screen.getByTestId("task-count").textContent).toBe("3 items");
  });

  it("a failed load shows its text unchanged and no other period's view", async () => {
    setup({
      get_analysis: (args: Record<string, unknown>) => {
        if (args.period === "week") throw "数据库错误: database is locked";
        return busyView;
      },
    });
    await settle();
    fireEvent.click(tab(/This week/));
    await settle();
    expect(screen.getByTestId("load-error").textContent).toBe("数据库错误: database is locked");
    expect(screen.queryByTestId("totals")).toBeNull();
  });

  it("a review finishing after its tab was left neither reloads it nor changes the current tab", async () => {
    const review = deferred<unknown>();
    const fake = setup({
      get_analysis: (args: Record<string, unknown>) => (args.period === "today" ? busyView : emptyView("2025-W09")),
      analyze_period: () => review.promise,
    });
    await settle();
    fireEvent.click(screen.getByTestId("generate-analysis"));
    await settle();
    expect(screen.getByTestId("generate-analysis").textContent).toBe("Analyzing… (may take tens of seconds)");

    fireEvent.click(tab(/Last week/));
    await settle();
    const other = screen.getByTestId("generate-analysis") as HTMLButtonElement;
    expect(other.disabled).toBe(true); // one review at a time
    expect(other.textContent).toBe("No completed records in this period");

    review.resolve(report("late"));
    await settle();
    expect(analysisCalls(fake)).toEqual(["today", "last_week"]);
    expect(screen.queryByTestId("report-content")).toBeNull();
    expect(screen.getByTestId("task-count").textContent).toBe("0 items");
  });
});

describe("AnalysisPage review", () => {
  it("generates a review for the selected period and reads it from the reloaded view", async () => {
    let stored: ReturnType<typeof report> | null = null;
    const fake = setup({
      get_analysis: () => ({ ...busyView, report: stored }),
      analyze_period: (args: Record<string, unknown>) => {
        stored = report(`## Review of ${String(args.period)}\n\nSee [the guide](https://example.com/guide).`);
        return stored;
      },
      open_url: null,
    });
    await settle();
    fireEvent.click(tab(/This week/));
    await settle();
    fireEvent.click(screen.getByTestId("generate-analysis"));
    await settle();
    expect(fake.calls.filter((c) => c.name === "analyze_period")).toEqual([{ name: "analyze_period", args: { period: "week" } }]);
    expect(analysisCalls(fake)).toEqual(["today", "week", "week"]);
    const content = screen.getByTestId("report-content");
    expect(content.querySelector("h2")?.textContent).toBe("Review of week");
    expect(screen.getByTestId("report-meta").textContent).toMatch(/^Generated at \d{4}-\d\d-\d\d \d\d:\d\d \(re-analyzing overwrites\)$/);
    expect(screen.getByTestId("reanalyze").textContent).toBe("Re-analyze (overwrite)");

    fireEvent.click(within(content).getByRole("link", { name: "the guide" }));
    await settle();
    expect(fake.calls.at(-1)).toEqual({ name: "open_url", args: { url: "https://example.com/guide" } });
  });

  it.each<[AnalysisPeriod, RegExp, boolean]>([
    ["today", /Today/, true],
    ["yesterday", /Yesterday/, false],
    ["week", /This week/, true],
    ["last_week", /Last week/, false],
  ])("a stored %s report: overwrite note %s", async (_p, name, note) => {
    setup({ get_analysis: { ...busyView, report: report("ok") } });
    await settle();
    fireEvent.click(tab(name));
    await settle();
    expect(screen.getByTestId("report-meta").textContent?.includes("(re-analyzing overwrites)")).toBe(note);
    expect(screen.getByTestId("reanalyze")).toBeTruthy();
  });

  it.each([
    ["ai.empty_period", "No completed tasks in this period, nothing to analyze."],
    ["ai.unauthorized", "API key invalid (401). Check your settings."],
    ["ai.request: operation timed out", "ai.request: operation timed out"],
    ["数据库错误: disk full", "数据库错误: disk full"],
  ])("a failed review %j shows %j and keeps the stored report", async (error, shown) => {
    setup({ get_analysis: { ...busyView, report: report("kept") }, analyze_period: fail(error) });
    await settle();
    fireEvent.click(screen.getByTestId("reanalyze"));
    await settle();
    expect(screen.getByTestId("review-error").textContent).toBe(shown);
    expect(screen.getByTestId("report-content").textContent).toBe("kept");
    expect((screen.getByTestId("reanalyze") as HTMLButtonElement).disabled).toBe(false);
  });
});

describe("AnalysisPage with a busy period", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("draws a window of a long record list, in the order received", async () => {
    fakeItemHeights(() => 36);
    const tasks = Array.from({ length: 2_000 }, (_, i) => task(`n${i}`, "p1", "Atlas", 30));
    setup({ get_analysis: { ...busyView, tasks, taskCount: 2_000 } });
    await settle();
    const list = within(screen.getByTestId("done-tasks")).getByRole("list", { name: "Completed tasks" });
    const items = within(list).getAllByRole("listitem");
    expect(items.length).toBeLessThan(60);
    expect(items.slice(0, 3).map((item) => item.textContent?.slice(0, 7))).toEqual(["Task n0", "Task n1", "Task n2"]);
    expect(items[0].getAttribute("aria-setsize")).toBe("2000");
  });
});
