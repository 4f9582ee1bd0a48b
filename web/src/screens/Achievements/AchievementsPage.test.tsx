import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router-dom";
import { fail, installFakeBridge, type Responder } from "../../test/fakeBridge";
import type { AchievementView, Project } from "../../api/types";
import { useProjectsStore } from "../../stores/projectsStore";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";
import { badgeImage } from "../../badges/badgeImages";
import { AchievementsPage } from "./AchievementsPage";
import { freshAchievements, localRfc, project } from "../../test/achievements";

const settle = () => act(async () => {});

function ProjectRoute() {
  return <p data-testid="detail">{useParams().id}</p>;
}

async function mount(replies: Record<string, unknown | Responder>) {
  const fake = installFakeBridge(replies);
  render(
    <MemoryRouter initialEntries={["/achievements"]}>
      <Routes>
        <Route path="/achievements" element={<AchievementsPage />} />
        <Route path="/projects/:id" element={<ProjectRoute />} />
      </Routes>
    </MemoryRouter>,
  );
  await settle();
  return fake;
}

const card = (id: string) => document.querySelector<HTMLElement>(`[data-achievement="${id}"]`)!;
const fill = (id: string) => within(card(id)).getByTestId("progress-fill").style.width;

/** A data folder after the first task of 30 minutes was marked done. */
function afterFirstTask(): AchievementView[] {
  return freshAchievements().map((a) => {
    if (!a.progress) return a;
    const current = a.kind === "count" && a.id !== "five_live" && a.id !== "fifty_important" ? 1 : a.kind === "hours" ? 0.5 : a.kind === "score" ? 30 : a.kind === "days" ? 1 : 0;
    return { ...a, progress: { ...a.progress, current }, unlockedAt: a.id === "first_task" ? localRfc(new Date(2025, 2, 4, 21, 15, 9)) : null };
  });
}

beforeEach(() => {
  useProjectsStore.setState({ projects: [], loading: false, error: null });
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AchievementsPage, system achievements", () => {
  it("loads projects and achievements together and groups the 27 by category in order", async () => {
    const fake = await mount({ list_projects: [], get_system_achievements: afterFirstTask() });
    expect(fake.namesCalled().sort()).toEqual(["get_system_achievements", "list_projects"]);
    expect(fake.calls.find((c) => c.name === "list_projects")!.args).toEqual({ includeArchived: false });

    const groups = Array.from(document.querySelectorAll<HTMLElement>("[data-category]"));
    expect(groups.map((g) => g.dataset.category)).toEqual(["start", "milestone", "habit", "depth"]);
    expect(groups.map((g) => within(g).getByRole("heading").textContent)).toEqual([
      "Getting Started",
      "Milestones",
      "Habits",
      "Deep Cuts",
    ]);
    expect(Array.from(groups[2].querySelectorAll<HTMLElement>("[data-achievement]")).map((c) => c.dataset.achievement)).toEqual([
      "streak_5",
      "day_480",
      "day_576",
      "day_720",
      "day_960",
    ]);
    expect(screen.getByTestId("unlocked-count").textContent).toBe("1 / 27 unlocked");
  });

  it("shows the unlocked one in colour with its date and the locked ones in grey with progress", async () => {
    await mount({ list_projects: [], get_system_achievements: afterFirstTask() });

    const first = card("first_task");
    expect(first.dataset.unlocked).toBe("true");
    expect(within(first).getByText("First Step")).toBeTruthy();
    expect(within(first).getByRole("img", { name: "unlocked" })).toBeTruthy();
    expect(first.textContent).toContain("unlocked 2025-03-04");
    expect(first.querySelector("img")!.getAttribute("src")).toBe(badgeImage("unlocked", "first_task"));
    expect(within(first).queryByTestId("progress-fill")).toBeNull();

    const ten = card("ten_tasks");
    expect(ten.dataset.unlocked).toBe("false");
    expect(within(ten).queryByRole("img", { name: "unlocked" })).toBeNull();
    expect(ten.textContent).toContain("1 / 10 total");
    expect(fill("ten_tasks")).toBe("10%");
    const srcs = Array.from(ten.querySelectorAll("img")).map((i) => i.getAttribute("src"));
    expect(srcs).toEqual([badgeImage("locked-light", "ten_tasks"), badgeImage("locked-dark", "ten_tasks")]);

    expect(card("one_hour").textContent).toContain("0.5 / 1.0 hours");
    expect(fill("one_hour")).toBe("50%");
    expect(card("streak_3").textContent).toContain("streak 1 / 3 days");
    expect(card("day_480").textContent).toContain("best day 30 / 480 pts");
    expect(card("ten_reviews").textContent).toContain("0 / 10 reviews");
    expect(card("first_critical").textContent).toContain("Keep going to unlock this one.");
    expect(within(card("first_critical")).queryByTestId("progress-fill")).toBeNull();
  });

  it("draws edge values of progress and an achievement without images", async () => {
    const list = freshAchievements();
    const set = (id: string, current: number, target?: number) => {
      const a = list.find((x) => x.id === id)!;
      a.progress = { current, target: target ?? a.progress!.target };
    };
    set("ten_hours", 9.96);
    set("day_480", 479.5);
    set("fifty_tasks", 75);
    set("streak_5", 2, 0);
    list.push({ id: "night_owl", category: "habit", icon: "🦉", unlockedAt: null, kind: "binary", progress: null });
    list.push({ id: "mystery", category: "depth", icon: "", unlockedAt: "2025-01-02T03:04:05+00:00", kind: "binary", progress: null });
    await mount({ list_projects: [], get_system_achievements: list });

    expect(card("ten_hours").textContent).toContain("9.9 / 10 hours");
    expect(parseFloat(fill("ten_hours"))).toBeCloseTo(99.6, 6);
    expect(card("day_480").textContent).toContain("best day 479.5 / 480 pts");
    expect(fill("fifty_tasks")).toBe("100%");
    expect(fill("streak_5")).toBe("0%");
    expect(card("night_owl").textContent).toContain("🦉");
    expect(card("night_owl").textContent).toContain("achievements.sys.night_owl.name");
    expect(card("night_owl").querySelector("img")).toBeNull();
    expect(card("mystery").textContent).toContain("🏆");
    expect(screen.getByTestId("unlocked-count").textContent).toBe("1 / 29 unlocked");
  });

  it("shows an empty system section when the list fails", async () => {
    await mount({ list_projects: [], get_system_achievements: fail("数据库锁获取失败") });
    expect(screen.getByTestId("unlocked-count").textContent).toBe("0 / 0 unlocked");
    expect(document.querySelectorAll("[data-category]")).toHaveLength(0);
    expect(screen.queryByText("数据库锁获取失败")).toBeNull();
  });

  it("speaks Chinese", async () => {
    useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") });
    await mount({ list_projects: [], get_system_achievements: afterFirstTask() });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("成就");
    expect(screen.getByTestId("unlocked-count").textContent).toBe("已解锁 1 / 27");
    expect(card("first_task").textContent).toContain("迈出第一步");
    expect(card("first_task").textContent).toContain("2025-03-04 解锁");
    expect(card("one_hour").textContent).toContain("已累计 0.5 / 1.0 小时");
    expect(within(document.querySelector<HTMLElement>('[data-category="depth"]')!).getByRole("heading").textContent).toBe("深度");
  });
});

describe("AchievementsPage, launched projects", () => {
  it("shows the dashed empty box without a launched project, also when the load fails", async () => {
    await mount({ list_projects: [project({ status: "active" })], get_system_achievements: [] });
    expect(screen.getByText("No achievements yet. When a project goes live, it will appear here as an achievement.")).toBeTruthy();

    useProjectsStore.setState({ projects: [] });
    await mount({ list_projects: fail("db mutex poisoned"), get_system_achievements: [] });
    expect(screen.getAllByText(/No achievements yet/).length).toBeGreaterThan(0);
  });

  it("shows each launched project as a trophy with its days live, and opens it", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 5, 20, 10, 0));
    const projects: Project[] = [
      project({ id: "a", name: "Today", launchedAt: localRfc(new Date(2025, 5, 20, 9, 0)), totalScore: 545, description: "First line" }),
      project({ id: "b", name: "Future", launchedAt: localRfc(new Date(2025, 5, 25, 9, 0)) }),
      project({ id: "c", name: "Yesterday", launchedAt: localRfc(new Date(2025, 5, 19, 23, 0)) }),
      project({ id: "d", name: "Ten", launchedAt: localRfc(new Date(2025, 5, 10, 0, 30)), totalScore: 1.5 }),
      project({ id: "e", name: "Undated", launchedAt: null, totalScore: 12 }),
      project({ id: "f", name: "Working", status: "active" }),
    ];
    await mount({ list_projects: projects, get_system_achievements: [] });

    const trophy = (id: string) => document.querySelector<HTMLElement>(`[data-project="${id}"]`)!;
    expect(Array.from(document.querySelectorAll<HTMLElement>("[data-project]")).map((b) => b.dataset.project)).toEqual(["a", "b", "c", "d", "e"]);
    expect(trophy("a").textContent).toContain("Cumulative 545 pts · launched 2025-06-20 · launched today");
    expect(trophy("a").textContent).toContain("First line");
    expect(trophy("a").textContent).toContain("Launched");
    expect(trophy("b").textContent).toContain("launched today");
    expect(trophy("c").textContent).toContain("live for 1 day");
    expect(trophy("d").textContent).toContain("Cumulative 1.5 pts · launched 2025-06-10 · live for 10 days");
    expect(trophy("e").textContent).toMatch(/Cumulative 12 pts$/);
    expect(trophy("e").getAttribute("title")).toBe("View project details");

    fireEvent.click(trophy("d"));
    expect(screen.getByTestId("detail").textContent).toBe("d");
  });
});
