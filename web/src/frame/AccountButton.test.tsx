import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { WEBSITE_SIGNIN_KEY } from "../account/signInConsent";
import { useSignInStore } from "../stores/signInStore";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../test/fakeBridge";
import { advance as flush, qorStatus as status } from "../test/qor";
import { AccountButton } from "./AccountButton";

function Where() {
  return <span data-testid="where">{useLocation().pathname}</span>;
}

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge({ is_qor_build: true, qor_open_website: null, ...replies });
  render(
    <MemoryRouter initialEntries={["/tasks"]}>
      <AccountButton />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
  await flush();
  return fake;
}

const count = (fake: FakeBridge, name: string) => fake.namesCalled().filter((n) => n === name).length;

beforeEach(() => {
  vi.useFakeTimers();
  useSignInStore.setState({ phase: "idle", error: null, email: null, seq: 0 });
  window.localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("AccountButton", () => {
  it.each([
    ["a nickname", { nickname: "Ada L.", avatar: null }, "ada@example.com", "Ada L.", "A"],
    ["no nickname", { nickname: null, avatar: null }, "ada@example.com", "ada", "A"],
    ["an empty nickname", { nickname: "", avatar: null }, "émile@example.com", "émile", "É"],
    ["no e-mail", { nickname: null, avatar: null }, null, "", "?"],
  ])("signed in with %s shows its name and initial", async (_n, profile, email, name, initial) => {
    await mount({ qor_status: status({ email }), qor_get_profile: profile });
    const button = screen.getByTestId("account-button");
    expect(button.textContent).toBe(initial + name);
    expect(button.title).toBe(email ?? "");
  });

  it("shows the avatar image when the profile has one", async () => {
    await mount({ qor_status: status(), qor_get_profile: { nickname: "Ada", avatar: "data:image/png;base64,AA" } });
    const img = screen.getByRole("img", { name: "Ada" }) as HTMLImageElement;
    expect(img.src).toBe("data:image/png;base64,AA");
  });

  it("signed out it invites to sign in and opens the web site, noting when", async () => {
    vi.setSystemTime(new Date("2025-03-01T10:00:00Z"));
    const fake = await mount({ qor_status: status({ loggedIn: false, email: null }) });
    const button = screen.getByTestId("account-button");
    expect(button.textContent).toBe("Sign in / Sign up");
    expect(button.title).toBe("Sign in or sign up on the Kelvarion website");
    expect(fake.namesCalled()).not.toContain("qor_get_profile");
    fireEvent.click(button);
    expect(fake.namesCalled()).toContain("qor_open_website");
    expect(window.localStorage.getItem(WEBSITE_SIGNIN_KEY)).toBe(String(Date.parse("2025-03-01T10:00:00Z")));
    expect(screen.getByTestId("where").textContent).toBe("/tasks");
  });

  it("signed in, a click opens the Profile screen", async () => {
    const fake = await mount({ qor_status: status(), qor_get_profile: { nickname: null, avatar: null } });
    fireEvent.click(screen.getByTestId("account-button"));
    expect(screen.getByTestId("where").textContent).toBe("/profile");
    expect(fake.namesCalled()).not.toContain("qor_open_website");
  });

  it("a failed open of the web site is ignored", async () => {
    await mount({ qor_status: status({ loggedIn: false }), qor_open_website: fail("状态错误: 打开官网失败: no handler") });
    fireEvent.click(screen.getByTestId("account-button"));
    await flush();
    expect(screen.getByTestId("account-button").textContent).toBe("Sign in / Sign up");
  });

  it("polls every 5 s from the start and keeps the last state when a poll fails", async () => {
    let reply: unknown = status();
    const fake = await mount({
      qor_status: () => {
        if (reply instanceof Error) throw "网络错误: down";
        return reply;
      },
      qor_get_profile: { nickname: "Ada", avatar: null },
    });
    expect(count(fake, "qor_status")).toBe(1);
    await flush(4999);
    expect(count(fake, "qor_status")).toBe(1);
    await flush(1);
    expect(count(fake, "qor_status")).toBe(2);
    reply = new Error();
    await flush(5000);
    expect(count(fake, "qor_status")).toBe(3);
    expect(screen.getByTestId("account-button").textContent).toBe("AAda");
    reply = status({ loggedIn: false, email: null });
    await flush(5000);
    expect(screen.getByTestId("account-button").textContent).toBe("Sign in / Sign up");
  });

  it("draws nothing until the edition answers true, while the poll already runs", async () => {
    let answer: (v: boolean) => void = () => {};
    const fake = await mount({ is_qor_build: () => new Promise<boolean>((r) => (answer = r)), qor_status: status(), qor_get_profile: { nickname: null, avatar: null } });
    expect(screen.queryByTestId("account-button")).toBeNull();
    expect(count(fake, "qor_status")).toBe(1);
    await act(async () => answer(true));
    expect(screen.getByTestId("account-button")).toBeTruthy();
  });

  it.each([
    ["false", false],
    ["a failure", "gone"],
  ])("draws nothing when the edition check gives %s", async (_n, edition) => {
    await mount({ is_qor_build: edition === false ? false : fail(edition as string), qor_status: status() });
    expect(screen.queryByTestId("account-button")).toBeNull();
  });

  it("while a web sign-in runs it shows a spinner row, and refreshes at once when it ends", async () => {
    let reply = status({ loggedIn: false, email: null });
    const fake = await mount({ qor_status: () => reply, qor_get_profile: { nickname: "Bea", avatar: null } });
    act(() => useSignInStore.getState().start());
    expect(screen.getByTestId("account-signing-in").textContent).toBe("Signing in…");
    expect(screen.queryByRole("button")).toBeNull();
    reply = status({ email: "bea@example.com" });
    act(() => useSignInStore.getState().ok());
    await flush();
    expect(count(fake, "qor_status")).toBe(2);
    expect(screen.getByTestId("account-button").textContent).toBe("BBea");
  });
});
