import { afterEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { SoulNotesView } from "../../api/types";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { fail, installFakeBridge, type FakeBridge, type Responder } from "../../test/fakeBridge";
import { settle } from "../../test/qor";
import { SoulNotesTab } from "./SoulNotesTab";

const view = (texts: string[], over: Partial<SoulNotesView> = {}): SoulNotesView => ({
  enabled: false,
  intervalSecs: 300,
  notes: texts.map((text, i) => ({ id: `n${i}`, text })),
  ...over,
});

/** A back end that keeps the notes and applies the same width rule. */
function notesBackend(start: SoulNotesView) {
  let state = structuredClone(start);
  let next = 100;
  const check = (text: string) => {
    const trimmed = text.trim();
    if (trimmed === "") throw "寄语内容不能为空";
    let width = 0;
    for (const ch of trimmed) width += ch.codePointAt(0)! < 128 ? 1 : 2;
    if (width > 60) throw "寄语过长（最多 60 个英文字符宽，中文按 2 个计）";
    return trimmed;
  };
  return {
    qor_get_soul_notes: () => structuredClone(state),
    qor_add_soul_note: ({ text }: Record<string, unknown>) => {
      state.notes.push({ id: `n${next++}`, text: check(text as string) });
      return structuredClone(state);
    },
    qor_update_soul_note: ({ id, text }: Record<string, unknown>) => {
      const t = check(text as string);
      state.notes = state.notes.map((n) => (n.id === id ? { id: n.id, text: t } : n));
      return structuredClone(state);
    },
    qor_delete_soul_note: ({ id }: Record<string, unknown>) => {
      state.notes = state.notes.filter((n) => n.id !== id);
      if (state.notes.length === 0) state.enabled = false;
      return structuredClone(state);
    },
    qor_set_soul_notes_config: ({ enabled, intervalSecs }: Record<string, unknown>) => {
      if (![30, 60, 300, 1800, 3600].includes(intervalSecs as number)) throw "无效的切换时间";
      if (enabled && state.notes.length === 0) throw "至少需要一条寄语才能开启";
      state = { ...state, enabled: enabled as boolean, intervalSecs: intervalSecs as number };
      return structuredClone(state);
    },
  };
}

async function mount(replies: Record<string, unknown | Responder>): Promise<FakeBridge> {
  const fake = installFakeBridge(replies);
  render(<SoulNotesTab loggedIn />);
  await settle();
  return fake;
}

const noteTexts = () => screen.queryAllByTestId("soul-note").map((n) => n.querySelector("p")!.textContent);
const addInput = () => document.querySelector("input[name=newNote]") as HTMLInputElement;
const addButton = () => screen.getByTestId("soul-add-button") as HTMLButtonElement;
const counter = () => within(screen.getByTestId("soul-add")).getByTestId("width-counter");
const toggle = () => document.getElementById("soul-enabled") as HTMLInputElement;
const message = () => screen.queryByTestId("soul-message");

afterEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("SoulNotesTab", () => {
  it("asks for the notes in the interface language, and again when it changes", async () => {
    const fake = await mount(notesBackend(view(["a"])));
    act(() => useLocaleStore.setState({ locale: "zh-CN", t: makeTranslator("zh-CN") }));
    await settle();
    expect(fake.calls.filter((c) => c.name === "qor_get_soul_notes").map((c) => c.args)).toEqual([{ locale: "en" }, { locale: "zh-CN" }]);
  });

  it.each([
    ["30 Chinese characters", "字".repeat(30), "60 / 60", true, false],
    ["31 Chinese characters", "字".repeat(31), "62 / 60", false, true],
    ["61 ASCII letters", "a".repeat(61), "61 / 60", false, true],
    ["an emoji", "🌱", "2 / 60", true, false],
    ["only spaces", "   ", "3 / 60", false, false],
    ["60 letters with spaces around", "  " + "a".repeat(60) + " ", "63 / 60", true, true],
  ])("%s: counter %s, can add %s", async (_n, text, shown, valid, red) => {
    await mount(notesBackend(view([])));
    fireEvent.change(addInput(), { target: { value: text } });
    expect(counter().textContent).toBe(shown);
    expect(addButton().disabled).toBe(!valid);
    expect(counter().className.includes("text-destructive")).toBe(red);
  });

  it("adds with Enter, empties the field and says saved; Enter while composing adds nothing", async () => {
    const fake = await mount(notesBackend(view(["first"])));
    fireEvent.change(addInput(), { target: { value: "  second " } });
    fireEvent.keyDown(addInput(), { key: "Enter", isComposing: true });
    await settle();
    expect(fake.namesCalled()).not.toContain("qor_add_soul_note");
    fireEvent.keyDown(addInput(), { key: "Enter" });
    await settle();
    expect(fake.calls.find((c) => c.name === "qor_add_soul_note")!.args).toEqual({ text: "  second " });
    expect(noteTexts()).toEqual(["first", "second"]);
    expect(addInput().value).toBe("");
    expect(message()!.textContent).toBe("Saved");
  });

  it("a refused add keeps the text and shows the back end's sentence", async () => {
    await mount({ ...notesBackend(view([])), qor_add_soul_note: fail("寄语过长（最多 60 个英文字符宽，中文按 2 个计）") });
    fireEvent.change(addInput(), { target: { value: "fine" } });
    fireEvent.click(addButton());
    await settle();
    expect(message()!.textContent).toBe("寄语过长（最多 60 个英文字符宽，中文按 2 个计）");
    expect(message()!.getAttribute("data-kind")).toBe("err");
    expect(addInput().value).toBe("fine");
  });

  it("edits one note at a time; Escape leaves without saving, Enter saves", async () => {
    const fake = await mount(notesBackend(view(["one", "two"])));
    const [first, second] = screen.getAllByTestId("soul-note");
    fireEvent.click(within(first).getByRole("button", { name: "Edit" }));
    const editor = () => document.querySelector("input[name=editNote]") as HTMLInputElement;
    fireEvent.change(editor(), { target: { value: "uno" } });
    fireEvent.keyDown(editor(), { key: "Escape" });
    expect(noteTexts()).toEqual(["one", "two"]);
    fireEvent.click(within(second).getByRole("button", { name: "Edit" }));
    fireEvent.change(editor(), { target: { value: "dos" } });
    fireEvent.keyDown(editor(), { key: "Enter" });
    await settle();
    expect(fake.calls.filter((c) => c.name === "qor_update_soul_note").map((c) => c.args)).toEqual([{ id: "n1", text: "dos" }]);
    expect(noteTexts()).toEqual(["one", "dos"]);
    expect(message()!.textContent).toBe("Saved");
  });

  it("an invalid edit is not sent; a refused one keeps the editor open", async () => {
    const fake = await mount({ ...notesBackend(view(["one"])), qor_update_soul_note: fail("寄语内容不能为空") });
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    const editor = document.querySelector("input[name=editNote]") as HTMLInputElement;
    fireEvent.change(editor, { target: { value: "  " } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();
    expect(fake.namesCalled()).not.toContain("qor_update_soul_note");
    fireEvent.change(editor, { target: { value: "fine" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();
    expect(message()!.textContent).toBe("寄语内容不能为空");
    expect(screen.getByTestId("soul-note-editor")).toBeTruthy();
  });

  it.each([
    ["the only note while rotating", view(["only"], { enabled: true }), "The last note was deleted, so rotation has been turned off automatically."],
    ["the only note while not rotating", view(["only"]), null],
    ["one of two while rotating", view(["a", "b"], { enabled: true }), null],
  ])("deleting %s shows %s", async (_n, start, shown) => {
    await mount(notesBackend(start));
    fireEvent.click(screen.getAllByRole("button", { name: "Delete" })[0]);
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()?.textContent ?? null).toBe(shown);
    if (shown) expect(message()!.getAttribute("data-kind")).toBe("info");
  });

  it("a failed delete still closes the confirmation and shows the error", async () => {
    await mount({ ...notesBackend(view(["a"])), qor_delete_soul_note: fail("尚未登录") });
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(message()!.textContent).toBe("尚未登录");
    expect(noteTexts()).toEqual(["a"]);
  });

  it("with no note the switch is off limits; after the first note it can be turned on", async () => {
    await mount(notesBackend(view([])));
    expect(toggle().disabled).toBe(true);
    expect(screen.getByTestId("cannot-enable")).toBeTruthy();
    expect(screen.getByText("No notes yet. Add one to enable rotation.")).toBeTruthy();
    fireEvent.change(addInput(), { target: { value: "go" } });
    fireEvent.click(addButton());
    await settle();
    expect(toggle().disabled).toBe(false);
    expect(screen.queryByTestId("cannot-enable")).toBeNull();
    fireEvent.click(toggle());
    await settle();
    expect(toggle().checked).toBe(true);
    expect(message()!.textContent).toBe("Saved");
  });

  it("changing the interval while off saves without a word; while on it says saved", async () => {
    const fake = await mount(notesBackend(view(["a"])));
    const select = document.getElementById("soul-interval") as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["30", "60", "300", "1800", "3600"]);
    fireEvent.change(select, { target: { value: "1800" } });
    await settle();
    expect(message()).toBeNull();
    fireEvent.click(toggle());
    await settle();
    fireEvent.change(select, { target: { value: "60" } });
    await settle();
    expect(message()!.textContent).toBe("Saved");
    expect(fake.calls.filter((c) => c.name === "qor_set_soul_notes_config").map((c) => c.args)).toEqual([
      { enabled: false, intervalSecs: 1800 },
      { enabled: true, intervalSecs: 1800 },
      { enabled: true, intervalSecs: 60 },
    ]);
  });
});
