import { beforeEach, describe, expect, it, vi } from "vitest";
import { fail, installFakeBridge } from "../test/fakeBridge";
import { useProjectsStore } from "./projectsStore";
import { useTasksStore } from "./tasksStore";
import { useToastStore } from "./toastStore";
import { useSignInStore } from "./signInStore";
import type { Project, Task } from "../api/types";

const project = (id: string, status: Project["status"] = "active") => ({ id, status }) as Project;
const task = (id: string, name = id) => ({ id, name, status: "pending" }) as Task;

describe("projectsStore", () => {
  beforeEach(() => useProjectsStore.setState({ projects: [], loading: false, error: null }));

  it.each([
    ["create", (s: ReturnType<typeof useProjectsStore.getState>) => s.create({ name: "n" }), "create_project"],
    ["update", (s: ReturnType<typeof useProjectsStore.getState>) => s.update("p1", { name: "n" }), "update_project"],
    ["remove", (s: ReturnType<typeof useProjectsStore.getState>) => s.remove("p1"), "delete_project"],
    ["move", (s: ReturnType<typeof useProjectsStore.getState>) => s.move("p1", "down"), "move_project"],
    ["launch", (s: ReturnType<typeof useProjectsStore.getState>) => s.launch("p1"), "launch_project"],
    ["unlaunch", (s: ReturnType<typeof useProjectsStore.getState>) => s.unlaunch("p1"), "unlaunch_project"],
    ["setLaunchDate", (s: ReturnType<typeof useProjectsStore.getState>) => s.setLaunchDate("p1", "2025-01-01"), "set_launch_date"],
    ["archive", (s: ReturnType<typeof useProjectsStore.getState>) => s.archive("p1"), "archive_project"],
    ["reactivate", (s: ReturnType<typeof useProjectsStore.getState>) => s.reactivate("p1"), "reactivate_project"],
  ])("%s reloads with the include-archived choice of the last load", async (_name, action, command) => {
    const all = [project("p1"), project("a1", "archived")];
    const fake = installFakeBridge({
      list_projects: ({ includeArchived }: Record<string, unknown>) => (includeArchived ? all : all.slice(0, 1)),
      [command]: project("p1"),
    });
    await useProjectsStore.getState().load(true);
    await action(useProjectsStore.getState());
    expect(fake.namesCalled()).toEqual(["list_projects", command, "list_projects"]);
    expect(fake.calls[2].args).toEqual({ includeArchived: true });
    expect(useProjectsStore.getState().projects.map((p) => p.id)).toEqual(["p1", "a1"]);
  });

  it("launch without a date sends null; create returns the command's project", async () => {
    const fake = installFakeBridge({ list_projects: [], launch_project: project("p1"), create_project: project("new") });
    await useProjectsStore.getState().launch("p1");
    expect(fake.calls[0]).toEqual({ name: "launch_project", args: { id: "p1", date: null } });
    await expect(useProjectsStore.getState().create({ name: "x" })).resolves.toEqual(project("new"));
  });

  it("a failed load keeps the old list and stores the error text", async () => {
    installFakeBridge({ list_projects: [project("p1")] });
    await useProjectsStore.getState().load();
    installFakeBridge({ list_projects: fail("db mutex poisoned") });
    const pending = useProjectsStore.getState().load();
    expect(useProjectsStore.getState()).toMatchObject({ loading: true, error: null });
    await pending;
    expect(useProjectsStore.getState()).toMatchObject({ loading: false, error: "db mutex poisoned" });
    expect(useProjectsStore.getState().projects.map((p) => p.id)).toEqual(["p1"]);
  });

  it("a failed command rejects with its text and does not reload", async () => {
    const fake = installFakeBridge({ list_projects: [], archive_project: fail("项目不存在") });
    await expect(useProjectsStore.getState().archive("nope")).rejects.toBe("项目不存在");
    expect(fake.namesCalled()).toEqual(["archive_project"]);
  });
});

describe("tasksStore", () => {
  beforeEach(() => useTasksStore.setState({ tasks: [task("a"), task("b")], loading: false, error: "old" }));

  it("load without a project sends no projectId", async () => {
    const fake = installFakeBridge({ list_tasks: [task("c")] });
    await useTasksStore.getState().load();
    expect(fake.calls).toEqual([{ name: "list_tasks", args: {} }]);
    expect(useTasksStore.getState()).toMatchObject({ tasks: [task("c")], error: null, loading: false });
  });

  it.each([
    ["create appends", (s: ReturnType<typeof useTasksStore.getState>) => s.create({} as never), { create_task: task("c") }, ["a", "b", "c"]],
    ["update replaces", (s: ReturnType<typeof useTasksStore.getState>) => s.update("a", {} as never), { update_task: task("a", "A2") }, ["a", "b"]],
    ["toggle replaces", (s: ReturnType<typeof useTasksStore.getState>) => s.toggleDone("b", true), { toggle_task_done: task("b", "B2") }, ["a", "b"]],
    ["remove drops", (s: ReturnType<typeof useTasksStore.getState>) => s.remove("a"), { delete_task: null }, ["b"]],
  ])("%s and clears the error", async (_name, action, replies, ids) => {
    installFakeBridge(replies);
    await action(useTasksStore.getState());
    const s = useTasksStore.getState();
    expect(s.tasks.map((t) => t.id)).toEqual(ids);
    expect(s.error).toBeNull();
  });

  it("a toggle given a reload starts it in the turn that replaces the task, so one redraw shows both", async () => {
    let answer: (tasks: Task[]) => void = () => {};
    installFakeBridge({
      toggle_task_done: task("b", "B2"),
      list_tasks: () => new Promise<Task[]>((resolve) => (answer = resolve)),
    });
    const store = useTasksStore.getState;
    const loadingAfterTheChange: boolean[] = [];
    const stop = useTasksStore.subscribe((s, before) => {
      if (s.tasks !== before.tasks && s.tasks.some((t) => t.name === "B2"))
        queueMicrotask(() => loadingAfterTheChange.push(store().loading));
    });
    await store().toggleDone("b", true, () => ({ doneSince: "2026-01-01" }));
    stop();
    expect(loadingAfterTheChange).toEqual([true]);

    answer([task("b", "B2"), { ...task("c"), status: "done", completedAt: "2025-12-31T10:00:00+08:00" }]);
    await vi.waitFor(() => expect(store().loading).toBe(false));
    expect(store().tasks.map((t) => t.id)).toEqual(["b"]);
  });

  it("update puts the reply in place of the task with that id", async () => {
    installFakeBridge({ update_task: task("a", "renamed") });
    await useTasksStore.getState().update("a", {} as never);
    expect(useTasksStore.getState().tasks[0].name).toBe("renamed");
  });

  it("a load that a change or a newer ask overtakes is dropped, and the asks collapse into one load after it", async () => {
    const answers: Array<(tasks: Task[]) => void> = [];
    const fake = installFakeBridge({
      list_tasks: () => new Promise<Task[]>((resolve) => answers.push(resolve)),
      toggle_task_done: { ...task("a"), status: "done" },
    });
    const store = useTasksStore.getState;
    const first = store().load();
    await store().toggleDone("a", true);
    const asks = [store().load(), store().load(), store().load()];
    expect(store().tasks.find((t) => t.id === "a")?.status).toBe("done");

    // The first load read the list before the tick: its answer never shows.
    answers[0]([task("a"), task("b")]);
    await Promise.resolve();
    await Promise.resolve();
    expect(store().tasks.find((t) => t.id === "a")?.status).toBe("done");
    expect(store().loading).toBe(true);

    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]([{ ...task("a"), status: "done" }, task("c")]);
    await Promise.all([first, ...asks]);
    expect(fake.namesCalled()).toEqual(["list_tasks", "toggle_task_done", "list_tasks"]);
    expect(store()).toMatchObject({ loading: false, error: null });
    expect(store().tasks.map((t) => t.id)).toEqual(["a", "c"]);
  });

  it("a change that lands while a load runs brings one more load, whose failure alone is shown", async () => {
    const answers: Array<{ resolve: (tasks: Task[]) => void; reject: (e: string) => void }> = [];
    const fake = installFakeBridge({
      list_tasks: () => new Promise<Task[]>((resolve, reject) => answers.push({ resolve, reject })),
      delete_task: null,
    });
    const store = useTasksStore.getState;
    const loaded = store().load();
    await store().remove("a");
    answers[0].reject("stale failure");
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    expect(store().error).toBeNull();
    answers[1].reject("db mutex poisoned");
    await loaded;
    expect(fake.namesCalled()).toEqual(["list_tasks", "delete_task", "list_tasks"]);
    expect(store()).toMatchObject({ loading: false, error: "db mutex poisoned" });
    expect(store().tasks.map((t) => t.id)).toEqual(["b"]);
  });

  it("a failed change rejects and leaves the tasks unchanged", async () => {
    installFakeBridge({ create_task: fail("分数必须是正整数") });
    await expect(useTasksStore.getState().create({} as never)).rejects.toBe("分数必须是正整数");
    expect(useTasksStore.getState().tasks.map((t) => t.id)).toEqual(["a", "b"]);
  });
});

describe("toastStore", () => {
  beforeEach(() => useToastStore.setState({ toasts: [] }));

  it("keeps the last three with keys that are never reused", () => {
    const n = (id: string) => ({ id, icon: "🏆", category: "start" });
    const { push, dismiss } = useToastStore.getState();
    push([n("a"), n("b"), n("c"), n("d")]);
    const first = useToastStore.getState().toasts;
    expect(first.map((t) => t.id)).toEqual(["b", "c", "d"]);
    dismiss(first[0].key);
    push([]);
    push([n("e")]);
    const after = useToastStore.getState().toasts;
    expect(after.map((t) => t.id)).toEqual(["c", "d", "e"]);
    expect(after[2].key).toBeGreaterThan(first[2].key);
    expect(new Set(after.map((t) => t.key)).size).toBe(3);
  });
});

describe("signInStore", () => {
  beforeEach(() => useSignInStore.setState({ phase: "idle", error: null, seq: 0 }));

  it.each([
    ["start", ["start"], "signing-in", null, 0],
    ["start then ok", ["start", "ok"], "idle", null, 1],
    ["start then fail", ["start", "fail"], "failed", "bad", 1],
    ["fail while idle", ["fail"], "failed", "bad", 1],
    ["fail then dismiss", ["fail", "dismiss"], "idle", null, 1],
    ["ok without start", ["ok"], "idle", null, 1],
  ])("%s", (_name, steps, phase, error, seq) => {
    const s = useSignInStore.getState();
    for (const step of steps) {
      if (step === "fail") s.fail("bad");
      else (s[step as "start" | "ok" | "dismiss"])();
    }
    expect(useSignInStore.getState()).toMatchObject({ phase, error, seq });
  });
});
