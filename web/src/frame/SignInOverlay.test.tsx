import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { handleSignInState } from "../app/backendEvents";
import { CONSENT_WINDOW_MS, WEBSITE_SIGNIN_KEY, answerMark, noticePendingSignIn, rememberWebsiteSignIn } from "../account/signInConsent";
import { useSignInStore } from "../stores/signInStore";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../test/fakeBridge";
import { advance, qorStatus, signedOut } from "../test/qor";
import { SignInOverlay } from "./SignInOverlay";

const NOW = Date.parse("2025-03-01T10:00:00Z");

function mount(replies: Record<string, unknown | Responder> = {}): FakeBridge {
  const fake = installFakeBridge({ qor_status: signedOut(), qor_confirm_signin: null, ...replies });
  render(<SignInOverlay />);
  return fake;
}

const overlay = () => screen.queryByTestId("signin-overlay");
const confirmCalls = (fake: FakeBridge) => fake.calls.filter((c) => c.name === "qor_confirm_signin").map((c) => c.args);
const emit = (payload: unknown) => act(() => handleSignInState(payload));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  window.localStorage.clear();
  useSignInStore.setState({ phase: "idle", error: null, email: null, seq: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("SignInOverlay phases", () => {
  it("shows nothing while idle", () => {
    mount();
    expect(overlay()).toBeNull();
  });

  it("while signing in shows the spinner and neither Escape nor a click beside the card ends it", () => {
    mount();
    emit({ phase: "start" });
    expect(overlay()!.textContent).toBe("Signing in…");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(overlay()!);
    expect(useSignInStore.getState().phase).toBe("signing-in");
    emit({ phase: "ok" });
    expect(overlay()).toBeNull();
  });

  it.each([
    ["the back end's sentence", "API 错误 [INVALID_TOKEN] token expired", "API 错误 [INVALID_TOKEN] token expired"],
    ["a known key, translated", "qor.no_pending_signin", "This sign-in request has expired — sign in on the website again."],
    ["nothing", undefined, "unknown error"],
  ])("a failure with %s shows it under the title until Close", (_n, error, shown) => {
    mount();
    emit({ phase: "fail", error });
    expect(screen.getByText("Sign-in failed")).toBeTruthy();
    expect(screen.getByTestId("signin-error").textContent).toBe(shown);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(overlay()).toBeNull();
  });

  it("a failure with an empty text has no detail line", () => {
    mount();
    emit({ phase: "fail", error: "" });
    expect(screen.getByText("Sign-in failed")).toBeTruthy();
    expect(screen.queryByTestId("signin-error")).toBeNull();
  });
});

describe("SignInOverlay consent", () => {
  it("asks before signing in when the web-site sign-in was not started here", async () => {
    const fake = mount();
    emit({ phase: "start" });
    emit({ phase: "confirm", email: "eve@example.com" });
    await advance();
    expect(screen.getByText("Sign in as eve@example.com?")).toBeTruthy();
    expect(confirmCalls(fake)).toEqual([]);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(useSignInStore.getState().phase).toBe("confirm");

    fireEvent.click(screen.getByTestId("signin-accept"));
    expect(overlay()!.textContent).toBe("Signing in…");
    await advance();
    expect(confirmCalls(fake)).toEqual([{ accept: true }]);
    expect(overlay()).toBeNull();
    expect(useSignInStore.getState().seq).toBe(1);
  });

  it("a declined sign-in drops the waiting session and changes nothing else", async () => {
    const fake = mount();
    emit({ phase: "confirm", email: "eve@example.com" });
    await advance();
    fireEvent.click(screen.getByTestId("signin-decline"));
    expect(overlay()).toBeNull();
    await advance();
    expect(confirmCalls(fake)).toEqual([{ accept: false }]);
    expect(useSignInStore.getState().seq).toBe(0);
  });

  it.each([
    ["started here a minute ago, nobody signed in", false, NOW - 60_000, signedOut()],
    ["started exactly 15 minutes ago", false, NOW - CONSENT_WINDOW_MS, signedOut()],
    ["started 15 minutes and a second ago", true, NOW - CONSENT_WINDOW_MS - 1000, signedOut()],
    ["started here, but an account is signed in", true, NOW - 60_000, qorStatus()],
    ["a start time ahead of the clock", true, NOW + 60_000, signedOut()],
    ["never started here", true, null, signedOut()],
    ["started here, status unknown", true, NOW - 60_000, fail("网络错误: down")],
  ])("%s: asks = %s", async (_n, asks, startedAt, status) => {
    if (startedAt !== null) rememberWebsiteSignIn(startedAt);
    const fake = mount({ qor_status: status });
    emit({ phase: "start" });
    emit({ phase: "confirm", email: "ada@example.com" });
    await advance();
    if (asks) {
      expect(screen.getByText("Sign in as ada@example.com?")).toBeTruthy();
      expect(confirmCalls(fake)).toEqual([]);
    } else {
      expect(confirmCalls(fake)).toEqual([{ accept: true }]);
      expect(overlay()).toBeNull();
      // One start on the web site lets one sign-in through, not the next.
      expect(window.localStorage.getItem(WEBSITE_SIGNIN_KEY)).toBeNull();
    }
  });

  it("with storage refusing writes, the start is remembered for this run", async () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    rememberWebsiteSignIn(NOW - 1000);
    const fake = mount();
    emit({ phase: "confirm", email: "ada@example.com" });
    await advance();
    expect(confirmCalls(fake)).toEqual([{ accept: true }]);
    setItem.mockRestore();
    getItem.mockRestore();
  });

  it("a refused confirmation shows the failure card with its translated text", async () => {
    mount({ qor_confirm_signin: fail("qor.no_pending_signin") });
    emit({ phase: "confirm", email: "eve@example.com" });
    await advance();
    fireEvent.click(screen.getByTestId("signin-accept"));
    await advance();
    expect(screen.getByTestId("signin-error").textContent).toBe("This sign-in request has expired — sign in on the website again.");
    expect(useSignInStore.getState()).toMatchObject({ phase: "failed", seq: 1 });
  });

  it("a waiting sign-in seen by a status poll is asked about once, and not again after the answer", async () => {
    const fake = mount();
    const before = answerMark();
    const waiting = qorStatus({ loggedIn: false, email: null, pendingSignIn: "eve@example.com" });
    noticePendingSignIn(waiting, before);
    noticePendingSignIn(waiting, before);
    await advance();
    expect(screen.getByText("Sign in as eve@example.com?")).toBeTruthy();
    fireEvent.click(screen.getByTestId("signin-decline"));
    await advance();
    // A reply to a poll sent before the answer still names the dropped sign-in.
    noticePendingSignIn(waiting, before);
    await advance();
    expect(overlay()).toBeNull();
    expect(confirmCalls(fake)).toEqual([{ accept: false }]);
    // A poll sent afterwards that still names one is a new request.
    noticePendingSignIn(waiting, answerMark());
    await advance();
    expect(screen.getByText("Sign in as eve@example.com?")).toBeTruthy();
  });

  it("a status without a waiting sign-in changes nothing", async () => {
    mount();
    noticePendingSignIn(qorStatus({ pendingSignIn: null }), answerMark());
    noticePendingSignIn(qorStatus(), answerMark());
    await advance();
    expect(overlay()).toBeNull();
  });
});
