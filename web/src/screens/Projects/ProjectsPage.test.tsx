import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { fail, installFakeBridge } from "../../test/fakeBridge";
import type { Project } from "../../api/types";
import { useProjectsStore } from "../../stores/projectsStore";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator } from "../../i18n/translate";
import { todayLocal } from "../../lib/dates";
import { ProjectsPage } from "./ProjectsPage";
import { makeProject } from "../../test/records";

const settle = () => act(async () => {});

/** Projects kept in memory, listed with or without the archived ones. */
function backend(initial: Project[], overrides: Record<string, unknown> = {}) {
  let projects = [...initial];
  const patch = (id: unknown, p: Partial<Project>) => {
    projects = projects.map((x) => (x.id === id ? { ...x, ...p } : x));
    return projects.find((x) => x.id === id);
  };
  return installFakeBridge({
    list_projects: ({ includeArchived }: Record<string, unknown>) =>
      projects.filter((p) => includeArchived || p.status !== "archived"),
    create_project: ({ input }: Record<string, unknown>) => {
      const p = makeProject({ ...(input as Partial<Project>), id: `new${projects.length}` });
      projects = [...projects, p];
      return p;
    },
    update_project: ({ id, input }: Record<string, unknown>) => patch(id, input as Partial<Project>),
    move_project: ({ id, direction }: Record<string, unknown>) => {
      const open = projects.filter((p) => p.status !== "archived");
      const i = open.findIndex((p) => p.id === id);
      const j = direction === "up" ? i - 1 : i + 1;
      if (j >= 0 && j < open.length) [open[i], open[j]] = [open[j], open[i]];
      projects = [...open, ...projects.filter((p) => p.status === "archived")];
      return null;
    },
    launch_project: ({ id, date }: Record<string, unknown>) => patch(id, { status: "live", launchedAt: date as string }),
    unlaunch_project: ({ id }: Record<string, unknown>) => patch(id, { status: "active", launchedAt: null }),
    reactivate_project: ({ id }: Record<string, unknown>) => {
      const p = projects.find((x) => x.id === id)!;
      return patch(id, { status: p.archivedFromStatus ?? "active", archivedAt: null, archivedFromStatus: null });
    },
    ...overrides,
  });
}

async function mount(projects: Project[], overrides: Record<string, unknown> = {}) {
  const fake = backend(projects, overrides);
  render(
    <MemoryRouter initialEntries={["/projects"]}>
      <Routes>
        <Route path="/projects" element={<ProjectsPage />} />
        <Route path="/projects/:id" element={<p>detail screen</p>} />
      </Routes>
    </MemoryRouter>,
  );
  await settle();
  return fake;
}

const cards = () => screen.queryAllByTestId("project-card");
const names = () => cards().map((c) => within(c).getByTestId("project-name").textContent);
const archivedOne = (id: string, from: Project["status"] | null = "active", name = id) =>
  makeProject({ id, name, status: "archived", archivedFromStatus: from as Project["archivedFromStatus"], archivedAt: "2025-04-02T10:00:00+08:00" });

beforeEach(() => {
  useProjectsStore.setState({ projects: [], loading: false, error: null });
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("ProjectsPage", () => {
  it("loads with archived projects; with only archived ones the grid is empty and the toggle counts them", async () => {
    const fake = await mount([archivedOne("a1"), archivedOne("a2")]);
    expect(fake.calls[0]).toEqual({ name: "list_projects", args: { includeArchived: true } });
    expect(screen.getByText('No projects yet. Click "New project" to get started.')).toBeTruthy();
    const toggle = screen.getByTestId("archived-toggle");
    expect(toggle.textContent).toBe("Archived (2)");
    expect(screen.queryAllByTestId("archived-card")).toHaveLength(0);
    fireEvent.click(toggle);
    const card = screen.getAllByTestId("archived-card")[0];
    expect(card.textContent).toContain("archived 2025-04-02");
    expect(within(card).queryByRole("button", { name: "Move up" })).toBeNull();
  });

  it("shows badges and work time; the first up and the last down are disabled", async () => {
    await mount([
      makeProject({ id: "c", name: "Core", isCore: true, status: "live", totalScore: 545 }),
      makeProject({ id: "d", name: "Default", isDefault: true }),
      archivedOne("z"),
    ]);
    expect(names()).toEqual(["Core", "Default"]);
    expect(cards()[0].textContent).toContain("Core");
    expect(cards()[0].textContent).toContain("Launched");
    expect(cards()[0].textContent).toContain("1d 1h 5min");
    expect(cards()[1].textContent).toContain("Default");
    const disabled = (card: HTMLElement, name: string) =>
      (within(card).getByRole("button", { name }) as HTMLButtonElement).disabled;
    expect([disabled(cards()[0], "Move up"), disabled(cards()[0], "Move down")]).toEqual([true, false]);
    expect([disabled(cards()[1], "Move up"), disabled(cards()[1], "Move down")]).toEqual([false, true]);
  });

  it("moving reloads the list with archived projects kept", async () => {
    const fake = await mount([makeProject({ id: "a", name: "A" }), makeProject({ id: "b", name: "B" }), archivedOne("z")]);
    fake.calls = [];
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Move up" }));
    await settle();
    expect(fake.calls).toEqual([
      { name: "move_project", args: { id: "b", direction: "up" } },
      { name: "list_projects", args: { includeArchived: true } },
    ]);
    expect(names()).toEqual(["B", "A"]);
    expect(screen.getByTestId("archived-toggle").textContent).toBe("Archived (1)");
  });

  it("a launched project goes back at once; another opens the date dialog proposing today", async () => {
    const fake = await mount([makeProject({ id: "l", name: "L", status: "live" }), makeProject({ id: "a", name: "A" })]);
    fake.calls = [];
    fireEvent.click(within(cards()[0]).getByRole("button", { name: "Back to in progress" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls[0]).toEqual({ name: "unlaunch_project", args: { id: "l" } });
    fake.calls = [];
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Mark as launched" }));
    const dialog = screen.getByRole("dialog");
    expect((within(dialog).getByLabelText("Launch date (year-month-day)") as HTMLInputElement).value).toBe(todayLocal());
    fireEvent.change(within(dialog).getByLabelText("Launch date (year-month-day)"), { target: { value: "2025-05-01" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Confirm" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.map((c) => c.name)).toEqual(["launch_project", "list_projects"]);
    expect(fake.calls[0].args).toEqual({ id: "a", date: "2025-05-01" });
    expect(cards()[1].textContent).toContain("Launched");
  });

  it("a refused launch closes the dialog and shows the text in the banner", async () => {
    await mount([makeProject()], { launch_project: fail("已归档项目不可修改，请先重新激活") });
    fireEvent.click(within(cards()[0]).getByRole("button", { name: "Mark as launched" }));
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("projects-error").textContent).toBe("已归档项目不可修改，请先重新激活");
  });

  it("reactivating one of three archived projects moves it to the open cards and keeps the other two", async () => {
    const fake = await mount([makeProject({ id: "o", name: "Open" }), archivedOne("a", "live", "Was live"), archivedOne("b"), archivedOne("c")]);
    fireEvent.click(screen.getByTestId("archived-toggle"));
    fireEvent.click(within(screen.getAllByTestId("archived-card")[0]).getByRole("button", { name: "Reactivate" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText('Restore "Was live" to "Launched" status and move it back to the project list.')).toBeTruthy();
    fake.calls = [];
    fireEvent.click(within(dialog).getByRole("button", { name: "Reactivate" }));
    await settle();
    expect(fake.calls.map((c) => c.name)).toEqual(["reactivate_project", "list_projects"]);
    expect(names()).toEqual(["Open", "Was live"]);
    expect(screen.getAllByTestId("archived-card")).toHaveLength(2);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("creating and editing go through the form; a refusal keeps it open with the text", async () => {
    const fake = await mount([makeProject({ id: "p1", name: "First", icon: "💼" })], {});
    fireEvent.click(screen.getByTestId("new-project"));
    fireEvent.change(screen.getByLabelText("Project name"), { target: { value: " Second " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.find((c) => c.name === "create_project")?.args).toEqual({
      input: { name: "Second", icon: "📁", description: "" },
    });
    expect(names()).toEqual(["First", "Second"]);

    fake.replies.update_project = fail("项目名称不能为空");
    fireEvent.click(within(cards()[0]).getByRole("button", { name: "Edit" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Edit project")).toBeTruthy();
    expect((within(dialog).getByLabelText("Project name") as HTMLInputElement).value).toBe("First");
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await settle();
    expect(within(screen.getByRole("dialog")).getByRole("alert").textContent).toBe("项目名称不能为空");
    expect(screen.getByTestId("projects-error").textContent).toBe("项目名称不能为空");
  });

  it("a form opens without an earlier failure and shows only its own refusal", async () => {
    await mount([makeProject({ id: "p1", name: "First" }), makeProject({ id: "p2", name: "Second" })], {
      move_project: fail("数据库错误: locked"),
      create_project: fail("项目名称不能为空"),
    });
    const formAlert = () => within(screen.getByRole("dialog")).queryByRole("alert")?.textContent ?? null;
    const banner = () => screen.queryByTestId("projects-error")?.textContent ?? null;

    fireEvent.click(within(cards()[0]).getByTestId("move-down"));
    await settle();
    expect(banner()).toBe("数据库错误: locked");
    fireEvent.click(screen.getByTestId("new-project"));
    expect([banner(), formAlert()]).toEqual([null, null]);

    fireEvent.change(screen.getByLabelText("Project name"), { target: { value: "Third" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();
    expect([banner(), formAlert()]).toEqual(["项目名称不能为空", "项目名称不能为空"]);

    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Edit" }));
    expect([banner(), formAlert()]).toEqual([null, null]);
  });

  it("a card opens its project's detail", async () => {
    await mount([makeProject({ id: "p1" })]);
    fireEvent.click(screen.getByTestId("open-project"));
    expect(screen.getByText("detail screen")).toBeTruthy();
  });
});
