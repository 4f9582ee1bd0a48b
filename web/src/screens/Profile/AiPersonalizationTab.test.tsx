import { describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { AiPersonalizationData } from "../../api/types";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { settle } from "../../test/qor";
import { AiPersonalizationTab } from "./AiPersonalizationTab";

/** Tidies a saved record the way the back end does, so a reload shows its work. */
function tidy(d: AiPersonalizationData): AiPersonalizationData {
  const goals = [...new Set(d.goals.split("\n").map((g) => g.trim()).filter((g) => g !== ""))];
  const focus = [...new Set(d.focus.split(",").filter((f) => ["efficiency", "quality", "learning", "balance"].includes(f)))];
  return { ...d, role: d.role.trim(), goals: goals.join("\n"), focus: focus.join(",") };
}

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge(replies);
  render(<AiPersonalizationTab loggedIn />);
  await settle();
  return fake;
}

const field = (name: string) => document.querySelector(`[name=${name}]`) as HTMLInputElement | HTMLTextAreaElement;
const chip = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const save = () => screen.getByTestId("personalization-save") as HTMLButtonElement;

describe("AiPersonalizationTab", () => {
  it("shows the defaults until something is edited, and only then can save", async () => {
    await mount({ qor_get_ai_personalization: fail("尚未登录") });
    expect(save().disabled).toBe(true);
    expect(chip("Encouraging").checked).toBe(true);
    expect(screen.getByTestId("temperature-value").textContent).toBe("0.7");
    expect(screen.getByTestId("personalization-fields").className).toContain("pointer-events-none");
    fireEvent.click(screen.getByTestId("personalization-enabled"));
    expect(save().disabled).toBe(false);
    expect(screen.getByTestId("personalization-fields").className).not.toContain("pointer-events-none");
  });

  it("saves the whole record and shows it back as the back end tidied it", async () => {
    let stored: AiPersonalizationData = { enabled: true, role: "", goals: "", tone: "encouraging", focus: "quality,,learning", temperature: 0.7 };
    const fake = await mount({
      qor_get_ai_personalization: () => stored,
      qor_set_ai_personalization: ({ data }: Record<string, unknown>) => {
        stored = tidy(data as AiPersonalizationData);
        return null;
      },
    });
    expect([chip("Quality").checked, chip("Learning & growth").checked, chip("Efficiency").checked]).toEqual([true, true, false]);
    fireEvent.change(field("role"), { target: { value: "  Indie developer  " } });
    fireEvent.change(field("goals"), { target: { value: " Ship 1.0 \n\nShip 1.0\n Write daily " } });
    fireEvent.click(chip("Direct"));
    fireEvent.click(chip("Efficiency"));
    fireEvent.change(field("temperature"), { target: { value: "1.3" } });
    fireEvent.click(save());
    await settle();
    expect(fake.calls.find((c) => c.name === "qor_set_ai_personalization")!.args).toEqual({
      data: { enabled: true, role: "  Indie developer  ", goals: " Ship 1.0 \n\nShip 1.0\n Write daily ", tone: "direct", focus: "quality,learning,efficiency", temperature: 1.3 },
    });
    expect(screen.getByTestId("personalization-message").textContent).toBe("Saved");
    expect(field("role").value).toBe("Indie developer");
    expect(field("goals").value).toBe("Ship 1.0\nWrite daily");
    expect(screen.getByTestId("temperature-value").textContent).toBe("1.3");
  });

  it("takes at most 60 characters of role", async () => {
    await mount({ qor_get_ai_personalization: null });
    fireEvent.change(field("role"), { target: { value: "字".repeat(70) } });
    expect(Array.from(field("role").value)).toHaveLength(60);
  });

  it("the creativity slider works while personalization is off", async () => {
    await mount({ qor_get_ai_personalization: null });
    fireEvent.change(field("temperature"), { target: { value: "0.2" } });
    expect(screen.getByTestId("temperature-value").textContent).toBe("0.2");
    expect(save().disabled).toBe(false);
  });

  it.each([
    ["ai_personalization.too_many_goals", "At most 3 goals."],
    ["ai_personalization.goal_too_long", "Each goal is limited to 60 characters."],
    ["ai_personalization.temperature_out_of_range", "Creativity must be between 0.0 and 2.0."],
  ])("a refusal with %s shows %s and keeps the edits", async (key, text) => {
    await mount({ qor_get_ai_personalization: null, qor_set_ai_personalization: fail(key) });
    fireEvent.change(field("goals"), { target: { value: "a\nb\nc\nd" } });
    fireEvent.click(save());
    await settle();
    expect(screen.getByTestId("personalization-message").textContent).toBe(text);
    expect(field("goals").value).toBe("a\nb\nc\nd");
  });
});
