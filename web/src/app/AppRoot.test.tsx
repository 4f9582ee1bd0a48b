import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { installFakeBridge } from "../test/fakeBridge";

// AppRoot starts the language and the listeners once per page: load fresh
// modules for each test.
async function mount(hash: string, replies: Record<string, unknown> = {}) {
  vi.resetModules();
  window.location.hash = hash;
  const fake = installFakeBridge({ get_language: "en", ...replies });
  const { AppRoot } = await import("./AppRoot");
  const { useLocaleStore } = await import("../stores/localeStore");
  const view = render(<AppRoot />);
  return { fake, view, useLocaleStore };
}

const settle = () => act(async () => {});

// Each test loads the app's modules afresh, which is slow while other test
// files run beside this one.
vi.setConfig({ testTimeout: 30_000 });

describe("AppRoot", () => {
  beforeEach(() => {
    window.location.hash = "";
  });

  it("draws nothing until the language is known", async () => {
    let answer: (v: string) => void = () => {};
    const { view } = await mount("#/tasks", { get_language: () => new Promise<string>((r) => (answer = r)) });
    expect(view.container.innerHTML).toBe("");
    await act(async () => answer("zh-CN"));
    // The Chinese texts are fetched first.
    await screen.findByRole("navigation", {}, { timeout: 20_000 });
    expect(screen.getByRole("navigation").textContent).toContain("任务");
    expect(document.documentElement.lang).toBe("zh-CN");
  });

  it("starts the language once and listens to both events once", async () => {
    const { fake } = await mount("#/tasks");
    await settle();
    expect(fake.namesCalled().filter((n) => n === "get_language")).toHaveLength(1);
    expect(fake.handlers.get("achievements://unlocked")).toHaveLength(1);
    expect(fake.handlers.get("qor://signin-state")).toHaveLength(1);
  });

  it.each(["", "#/", "#"])("the fragment %j opens the Tasks screen in place of /", async (hash) => {
    window.location.hash = hash;
    const length = window.history.length;
    await mount(hash);
    await settle();
    expect(window.location.hash).toBe("#/tasks");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Tasks");
    expect(window.history.length).toBe(length);
  });

  it("an unknown path keeps the sidebar and leaves the main area empty", async () => {
    const { view } = await mount("#/nowhere");
    await settle();
    expect(screen.getByRole("navigation")).toBeTruthy();
    expect(view.container.querySelector("main")?.innerHTML).toBe("");
  });

  it.each([
    ["#/projects/abc", "Projects"],
    ["#/projects", "Projects"],
    ["#/analysis", "Analysis"],
    ["#/settings", "Settings"],
  ])("on %s the %s entry is highlighted", async (hash, label) => {
    await mount(hash);
    await settle();
    const active = screen.getAllByRole("link").filter((a) => a.getAttribute("aria-current") === "page");
    expect(active.map((a) => a.textContent)).toEqual([label]);
  });

  it("the profile route has no navigation entry", async () => {
    await mount("#/profile");
    await settle();
    // The screen's code is fetched when it first opens.
    await screen.findByRole("heading", { level: 2 }, { timeout: 20_000 });
    expect(screen.getAllByRole("link").some((a) => a.getAttribute("aria-current") === "page")).toBe(false);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Profile");
  });

  it("switching the language redraws the sidebar in place", async () => {
    const { fake, useLocaleStore } = await mount("#/tasks");
    await settle();
    fake.replies.set_language = null;
    await act(() => useLocaleStore.getState().setMode("zh-CN"));
    expect(screen.getByRole("navigation").textContent).toBe("任务项目分析成就设置");
    expect(document.documentElement.lang).toBe("zh-CN");
  });
});
