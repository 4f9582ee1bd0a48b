import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import type { ProfileView } from "../../api/types";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { advance, deferred, qorStatus, settle, signedOut } from "../../test/qor";
import { ProfilePage } from "./ProfilePage";

const TAB_LABELS = ["Profile", "Soul Notes", "Official AI", "Personalized Reviews", "Working Hours", "Cloud Backup", "Devices"];

// Every read the tabs make, answered plainly; a test overrides what it looks at.
const quiet: Record<string, unknown> = {
  is_qor_build: true,
  qor_status: qorStatus(),
  qor_get_profile: { nickname: null, avatar: null },
  qor_get_soul_notes: { enabled: false, intervalSecs: 300, notes: [] },
  qor_get_ai_official: false,
  get_deepseek_config: { hasApiKey: false, baseUrl: "", model: "", provider: "openai_compatible" },
  qor_get_ai_quota: { available: true, dailyCalls: 10, usedCalls: 0, remainingCalls: 10, dailyTokens: 0, usedTokens: 0, remainingTokens: 0, resetAt: "2025-03-02T00:00:00+00:00" },
  qor_get_ai_personalization: null,
  qor_get_work_schedule: null,
  qor_get_webdav_config: null,
  qor_list_devices: { devices: [] },
};

async function mount(replies: Record<string, unknown | Responder> = {}): Promise<FakeBridge> {
  const fake = installFakeBridge({ ...quiet, ...replies });
  render(
    <MemoryRouter>
      <ProfilePage />
    </MemoryRouter>,
  );
  await settle();
  return fake;
}

const tab = (label: string) => screen.getByRole("tab", { name: label });
const heading = () => screen.getByRole("heading", { level: 2 }).textContent;
const nicknameInput = () => document.querySelector("input[name=nickname]") as HTMLInputElement;
const count = (fake: FakeBridge, name: string) => fake.namesCalled().filter((n) => n === name).length;

describe("ProfilePage frame", () => {
  it("draws nothing until the edition has answered", async () => {
    const pending = deferred<boolean>();
    const fake = installFakeBridge({ ...quiet, is_qor_build: () => pending.promise });
    const view = render(
      <MemoryRouter>
        <ProfilePage />
      </MemoryRouter>,
    );
    await settle();
    expect(view.container.innerHTML).toBe("");
    expect(count(fake, "qor_status")).toBe(1);
    pending.resolve(true);
    await settle();
    expect(heading()).toBe("Profile");
  });

  it("has seven tabs in order; each shows its own heading and subtitle", async () => {
    await mount();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(TAB_LABELS);
    expect(tab("Profile").getAttribute("aria-selected")).toBe("true");
    fireEvent.click(tab("Working Hours"));
    expect(heading()).toBe("Working Hours");
    expect(screen.getByText(/Customize your weekly workdays and hours/)).toBeTruthy();
    expect(tab("Working Hours").getAttribute("aria-selected")).toBe("true");
  });

  it("signed out, the profile tab shows only the account section, the others their sign-in line, and nothing is fetched for them", async () => {
    const fake = await mount({ qor_status: signedOut() });
    expect(screen.queryByTestId("profile-card")).toBeNull();
    expect(screen.getByTestId("account-section")).toBeTruthy();
    const lines: string[] = [];
    for (const label of TAB_LABELS.slice(1)) {
      fireEvent.click(tab(label));
      await settle();
      lines.push(screen.getByTestId("login-required").textContent ?? "");
    }
    expect(lines).toEqual([
      "Sign in to use Soul Notes.",
      "Sign in to your Qor account to use official AI.",
      "Sign in to your Qor account to use personalized reviews.",
      "Sign in to your Qor account to customize working hours.",
      "Sign in to your Qor account to use cloud backup.",
      "Sign in to your Qor account to manage devices.",
    ]);
    for (const name of ["qor_get_profile", "qor_get_soul_notes", "qor_get_ai_quota", "qor_get_ai_personalization", "qor_get_work_schedule", "qor_get_webdav_config", "qor_list_devices", "qor_backup_now"]) {
      expect(fake.namesCalled(), name).not.toContain(name);
    }
  });

  it("a build without the edition counts as signed out everywhere", async () => {
    await mount({ is_qor_build: false });
    expect(screen.queryByTestId("profile-card")).toBeNull();
    expect(screen.getByTestId("account-section").textContent).toContain("This edition has no Qor account features.");
    fireEvent.click(tab("Devices"));
    expect(screen.getByTestId("login-required")).toBeTruthy();
  });
});

describe("ProfilePage polling", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("a sign-in made elsewhere shows within 5 s", async () => {
    let status = signedOut();
    installFakeBridge({ ...quiet, qor_status: () => status, qor_get_profile: { nickname: "Ada", avatar: null } });
    render(
      <MemoryRouter>
        <ProfilePage />
      </MemoryRouter>,
    );
    await advance();
    expect(screen.queryByTestId("profile-card")).toBeNull();
    status = qorStatus();
    await advance(5000);
    expect(screen.getByTestId("profile-name").textContent).toBe("Ada");
  });

  it("keeps the nickname being typed while the stored one stays, and follows a new stored one", async () => {
    let profile: ProfileView = { nickname: "Ada", avatar: null };
    installFakeBridge({ ...quiet, qor_get_profile: () => profile });
    render(
      <MemoryRouter>
        <ProfilePage />
      </MemoryRouter>,
    );
    await advance();
    expect(nicknameInput().value).toBe("Ada");
    fireEvent.change(nicknameInput(), { target: { value: "Ada Lov" } });
    await advance(5000);
    expect(nicknameInput().value).toBe("Ada Lov");
    profile = { nickname: "Countess", avatar: null };
    await advance(5000);
    expect(nicknameInput().value).toBe("Countess");
  });
});

describe("ProfilePage profile card", () => {
  it("saving an empty nickname stores none, and the name falls back to the address", async () => {
    let profile: ProfileView = { nickname: "Ada", avatar: "data:image/png;base64,AV" };
    const fake = await mount({
      qor_get_profile: () => profile,
      qor_set_profile: ({ nickname, avatar }: Record<string, unknown>) => {
        profile = { nickname: nickname as string | null, avatar: avatar as string | null };
        return null;
      },
    });
    expect(screen.getByTestId("profile-name").textContent).toBe("Ada");
    fireEvent.change(nicknameInput(), { target: { value: "   " } });
    fireEvent.click(screen.getByTestId("nickname-save"));
    await settle();
    expect(fake.calls.find((c) => c.name === "qor_set_profile")!.args).toEqual({ nickname: null, avatar: "data:image/png;base64,AV" });
    expect(screen.getByTestId("profile-message").textContent).toBe("Saved");
    expect(screen.getByTestId("profile-name").textContent).toBe("ada");
    expect(nicknameInput().placeholder).toBe("ada");
  });

  it("takes at most 32 characters, counted as the back end counts them", async () => {
    await mount();
    fireEvent.change(nicknameInput(), { target: { value: "🌱".repeat(40) } });
    expect(Array.from(nicknameInput().value)).toHaveLength(32);
  });

  it("a refused save shows the back end's sentence; switching tabs clears it but keeps the nickname", async () => {
    await mount({ qor_set_profile: fail("昵称过长（最多 32 个字符）") });
    fireEvent.change(nicknameInput(), { target: { value: "Typed" } });
    fireEvent.click(screen.getByTestId("nickname-save"));
    await settle();
    expect(screen.getByTestId("profile-message").textContent).toBe("昵称过长（最多 32 个字符）");
    fireEvent.click(tab("Devices"));
    await settle();
    fireEvent.click(tab("Profile"));
    await settle();
    expect(screen.queryByTestId("profile-message")).toBeNull();
    expect(nicknameInput().value).toBe("Typed");
  });

  it("a cropped avatar is saved at once with the stored nickname; removing it saves none", async () => {
    let profile: ProfileView = { nickname: "Ada", avatar: null };
    const fake = await mount({
      qor_get_profile: () => profile,
      qor_set_profile: ({ nickname, avatar }: Record<string, unknown>) => {
        profile = { nickname: nickname as string | null, avatar: avatar as string | null };
        return null;
      },
      pick_project_icon: "/home/me/face.png",
      load_project_icon_preview: { dataUrl: "data:image/png;base64,P", width: 100, height: 100, previewWidth: 256, previewHeight: 256 },
      crop_project_icon: "data:image/png;base64,CROPPED",
    });
    fireEvent.change(nicknameInput(), { target: { value: "half-typed" } });
    fireEvent.click(screen.getByTestId("avatar-button"));
    const dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByTestId("crop-pick"));
    await settle();
    fireEvent.click(within(dialog).getByRole("button", { name: "OK" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    const saves = () => fake.calls.filter((c) => c.name === "qor_set_profile").map((c) => c.args);
    expect(saves()).toEqual([{ nickname: "Ada", avatar: "data:image/png;base64,CROPPED" }]);
    expect((screen.getByRole("img", { name: "Ada" }) as HTMLImageElement).src).toBe("data:image/png;base64,CROPPED");

    fireEvent.click(screen.getByRole("button", { name: "Remove avatar" }));
    await settle();
    expect(saves()[1]).toEqual({ nickname: "Ada", avatar: null });
    expect(screen.queryByRole("button", { name: "Remove avatar" })).toBeNull();
  });
});
