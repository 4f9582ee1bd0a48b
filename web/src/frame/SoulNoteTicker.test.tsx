import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import type { SoulNotesView } from "../api/types";
import { makeTranslator } from "../i18n/translate";
import { useLocaleStore } from "../stores/localeStore";
import { installFakeBridge, type FakeBridge, type Responder } from "../test/fakeBridge";
import { advance, qorStatus, signedOut } from "../test/qor";
import { SoulNoteTicker } from "./SoulNoteTicker";
import { nextIndex, sameView } from "./useSoulNotes";

const view = (texts: string[], over: Partial<SoulNotesView> = {}): SoulNotesView => ({
  enabled: true,
  intervalSecs: 300,
  notes: texts.map((text, i) => ({ id: `n${i}`, text })),
  ...over,
});

const ticker = () => screen.getByTestId("soul-note-ticker");
/** The note in full (its tooltip), or null while the tagline shows. */
const shown = () => ticker().getAttribute("title");

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge({ is_qor_build: true, qor_status: qorStatus(), ...replies });
  render(<SoulNoteTicker />);
  await advance();
  return fake;
}

beforeEach(() => {
  vi.useFakeTimers();
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("SoulNoteTicker typing", () => {
  it("types one code point every 275 ms with a caret until the last, an emoji in one step", async () => {
    await mount({ qor_get_soul_notes: view(["Hi 🌱"]) });
    expect(ticker().textContent).toBe("▍");
    await advance(274);
    expect(ticker().textContent).toBe("▍");
    await advance(1);
    expect(ticker().textContent).toBe("H▍");
    await advance(275 * 2);
    expect(ticker().textContent).toBe("Hi ▍");
    await advance(275);
    expect(ticker().textContent).toBe("Hi 🌱");
  });

  it("one enabled note is typed once and never changes", async () => {
    await mount({ qor_get_soul_notes: () => view(["Keep going"]) });
    await advance(275 * 10);
    expect(ticker().textContent).toBe("Keep going");
    await advance(60_000);
    expect(ticker().textContent).toBe("Keep going");
  });

  it.each([
    ["rotation off", qorStatus(), view(["a"], { enabled: false })],
    ["no notes", qorStatus(), view([])],
    ["signed out", signedOut(), view(["a"])],
  ])("with %s the tagline shows", async (_n, status, notes) => {
    const fake = await mount({ qor_status: status, qor_get_soul_notes: notes });
    expect(ticker().textContent).toBe("Kelvarion · Record what you've done");
    if (!status.loggedIn) expect(fake.namesCalled()).not.toContain("qor_get_soul_notes");
  });

  it("an unchanged reply leaves the typing undisturbed; a changed text starts over", async () => {
    let reply = view(["abcdefghijklmnopqrstuvwxyz"]);
    const fake = await mount({ qor_get_soul_notes: () => structuredClone(reply) });
    await advance(275 * 18);
    expect(ticker().textContent).toBe("abcdefghijklmnopqr▍");
    // The second poll, at 5 s, brings an equal copy.
    await advance(100);
    expect(fake.namesCalled().filter((n) => n === "qor_get_soul_notes")).toHaveLength(2);
    expect(ticker().textContent).toBe("abcdefghijklmnopqr▍");
    reply = view(["xyz"]);
    await advance(10_000 - 275 * 18 - 100);
    expect(ticker().textContent).toBe("▍");
    await advance(275);
    expect(ticker().textContent).toBe("x▍");
  });
});

describe("SoulNoteTicker rotation", () => {
  it("first shows a note other than the first, then rotates every interval", async () => {
    const draws = [0, 0.5, 0.5, 0.9];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift() ?? 0);
    await mount({ qor_get_soul_notes: view(["one", "two", "three"], { intervalSecs: 30 }) });
    expect(shown()).toBe("two");
    await advance(29_999);
    expect(shown()).toBe("two");
    await advance(1);
    expect(shown()).toBe("three");
  });

  it("never rotates faster than every 5 s", async () => {
    const draws = [0.9, 0, 0.9, 0];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift() ?? 0.5);
    await mount({ qor_get_soul_notes: view(["a", "b"], { intervalSecs: 1 }) });
    expect(shown()).toBe("b");
    await advance(4999);
    expect(shown()).toBe("b");
    await advance(1);
    expect(shown()).toBe("a");
  });

  it("with the shown note deleted past the end, the last note shows until the next turn", async () => {
    vi.spyOn(Math, "random").mockReturnValue(0.99);
    let reply = view(["a", "b", "c"], { intervalSecs: 3600 });
    await mount({ qor_get_soul_notes: () => reply });
    expect(shown()).toBe("c");
    // A changed view chooses again at once; an index that cannot differ gives the only note.
    reply = view(["a"], { intervalSecs: 3600 });
    await advance(5000);
    expect(shown()).toBe("a");
  });

  it("restarts its poll when the language changes and asks in the new language", async () => {
    const fake = await mount({ qor_get_soul_notes: view(["a"]) });
    expect(fake.calls.filter((c) => c.name === "qor_get_soul_notes").map((c) => c.args)).toEqual([{ locale: "en" }]);
    await advance(3000);
    act(() => useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") }));
    await advance();
    expect(fake.calls.filter((c) => c.name === "qor_get_soul_notes").map((c) => c.args)).toEqual([{ locale: "en" }, { locale: "zh-CN" }]);
    // The new poll keeps its own 5-second beat.
    await advance(4999);
    expect(fake.namesCalled().filter((n) => n === "qor_get_soul_notes")).toHaveLength(2);
    await advance(1);
    expect(fake.namesCalled().filter((n) => n === "qor_get_soul_notes")).toHaveLength(3);
  });
});

describe("soul-note rules", () => {
  it.each([
    ["both absent", null, null, true],
    ["one absent", view(["a"]), null, false],
    ["equal", view(["a", "b"]), view(["a", "b"]), true],
    ["another interval", view(["a"]), view(["a"], { intervalSecs: 60 }), false],
    ["switched off", view(["a"]), view(["a"], { enabled: false }), false],
    ["another text", view(["a"]), view(["b"]), false],
    ["another id", view(["a"]), { ...view(["a"]), notes: [{ id: "x", text: "a" }] }, false],
  ])("views %s compare as %s", (_n, a, b, same) => {
    expect(sameView(a, b)).toBe(same);
  });

  it("the next index differs from the current one, and is 0 for fewer than two notes", () => {
    const draws = [0.1, 0.1, 0.6];
    expect(nextIndex(0, 2, () => draws.shift()!)).toBe(1);
    expect(nextIndex(3, 1, () => 0.9)).toBe(0);
    expect(nextIndex(0, 0, () => 0.9)).toBe(0);
  });
});
