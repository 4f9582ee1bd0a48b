import { describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { AiQuota } from "../../api/types";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { deferred, settle } from "../../test/qor";
import { OfficialAiTab } from "./OfficialAiTab";

const quota = (over: Partial<AiQuota> = {}): AiQuota => ({
  available: true,
  dailyCalls: 10,
  usedCalls: 7,
  remainingCalls: 3,
  dailyTokens: 100000,
  usedTokens: 0,
  remainingTokens: 100000,
  resetAt: new Date(2025, 2, 2, 0, 0, 0).toISOString(),
  ...over,
});

const config = (hasApiKey: boolean) => ({ hasApiKey, baseUrl: "", model: "", provider: "openai_compatible" });

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge({ qor_get_ai_official: false, get_deepseek_config: config(false), qor_get_ai_quota: quota(), ...replies });
  render(<OfficialAiTab loggedIn />);
  await settle();
  return fake;
}

const card = () => screen.getByTestId("quota-card").textContent;
const toggle = () => screen.getByTestId("official-toggle") as HTMLInputElement;

describe("OfficialAiTab quota", () => {
  it("shows the calls left, a bar at their share, and when the quota resets", async () => {
    await mount({});
    expect(screen.getByTestId("quota-remaining").textContent).toBe("3 of 10 calls left");
    expect(screen.getByTestId("quota-bar").style.width).toBe("30%");
    expect(screen.getByTestId("quota-note").textContent).toBe("Quota resets daily at 12:00 AM (local time).");
  });

  it.each([
    ["with an own key", true, "Today's official quota is used up: AI reviews will automatically fall back to your own API."],
    ["without one", false, "Today's quota is used up: configure your own API in Settings, or wait for the reset."],
  ])("used up %s it says what happens next", async (_n, hasKey, note) => {
    await mount({ get_deepseek_config: config(hasKey), qor_get_ai_quota: quota({ remainingCalls: 0 }) });
    expect(screen.getByTestId("quota-bar").style.width).toBe("0%");
    expect(screen.getByTestId("quota-note").textContent).toBe(note);
    expect(screen.queryByTestId("own-api-note") !== null).toBe(hasKey);
  });

  it.each([
    ["a failed quota", fail("网络错误: down"), "Quota information is temporarily unavailable — try again later."],
    ["a closed service", quota({ available: false }), "The official AI service is not available yet."],
  ])("%s shows its line", async (_n, reply, line) => {
    await mount({ qor_get_ai_quota: reply });
    expect(card()).toContain(line);
    expect(screen.queryByTestId("quota-bar")).toBeNull();
  });

  it("says it is loading until the quota arrives", async () => {
    const pending = deferred<AiQuota>();
    await mount({ qor_get_ai_quota: () => pending.promise });
    expect(card()).toContain("Loading…");
    pending.resolve(quota());
    await settle();
    expect(card()).not.toContain("Loading…");
  });
});

describe("OfficialAiTab switch", () => {
  it("turns the official AI on and says saved", async () => {
    const fake = await mount({ qor_set_ai_official: null });
    fireEvent.click(toggle());
    await settle();
    expect(fake.calls.find((c) => c.name === "qor_set_ai_official")!.args).toEqual({ enabled: true });
    expect(toggle().checked).toBe(true);
    expect(screen.getByTestId("official-message").textContent).toBe("Saved");
  });

  it("a failed change leaves the box as it was and shows why", async () => {
    await mount({ qor_get_ai_official: true, qor_set_ai_official: fail("settings.sqlite") });
    expect(toggle().checked).toBe(true);
    fireEvent.click(toggle());
    await settle();
    expect(toggle().checked).toBe(true);
    expect(screen.getByTestId("official-message").textContent).toBe("Database error.");
  });
});
