import { describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Modal } from "./Modal";
import { FormDialog } from "./FormDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { Select } from "./Select";
import { MarkdownView } from "./MarkdownView";
import { ProjectIcon } from "./ProjectIcon";
import { TaskListRow } from "./TaskListRow";
import { installFakeBridge } from "../test/fakeBridge";
import type { Task } from "../api/types";

/** A dialog with a list, from which a second dialog is opened, as a user would. */
function Dialogs() {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(false);
  const [value, setValue] = useState("a");
  return (
    <Modal open={outer} onClose={() => setOuter(false)} title="Outer">
      <Select value={value} onChange={setValue} options={[{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]} />
      <button type="button" onClick={() => setInner(true)}>
        More
      </button>
      <Modal open={inner} onClose={() => setInner(false)} title="Inner">
        inner body
      </Modal>
    </Modal>
  );
}

describe("Modal", () => {
  // Each Escape closes only the innermost layer: the list, then the dialog on
  // top, then the one under it.
  it("Escape closes the innermost layer only: an open list, then each dialog in turn", () => {
    render(<Dialogs />);
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    // The outer dialog is hidden from assistive technology while the inner one is on top.
    fireEvent.click(screen.getByRole("button", { name: "Alpha", hidden: true }));
    expect(screen.getByRole("listbox", { hidden: true })).toBeTruthy();
    expect(screen.getAllByRole("dialog", { hidden: true })).toHaveLength(2);
    const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    escape();
    expect(screen.queryByRole("listbox", { hidden: true })).toBeNull();
    expect(screen.getAllByRole("dialog", { hidden: true })).toHaveLength(2);
    escape();
    expect(screen.getAllByRole("dialog", { hidden: true }).map(dialogName)).toEqual(["Outer"]);
    escape();
    expect(screen.queryAllByRole("dialog", { hidden: true })).toHaveLength(0);
  });

  it("closes on the backdrop and the close button, not on a click inside", () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="T">
        <p>content</p>
      </Modal>,
    );
    fireEvent.click(screen.getByText("content"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("draws nothing while closed", () => {
    render(<Modal open={false} onClose={() => {}} title="T" />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  // Only one max-width class may reach the panel: with two, the stylesheet's
  // order picks the winner, not the caller.
  it.each([
    ["no classes", undefined, ["max-w-md"]],
    ["classes without a width", "text-sm", ["max-w-md"]],
    ["a narrower panel", "max-w-sm", ["max-w-sm"]],
    ["a wider panel", "max-w-lg", ["max-w-lg"]],
  ])("with %s the panel's width is %j", (_name, className, widths) => {
    render(<Modal open onClose={() => {}} title="T" className={className} />);
    expect(panelWidths()).toEqual(widths);
  });
});

/** A screen with a button that opens a form or a confirmation, and a button behind it. */
function Opener({ kind }: { kind: "form" | "confirm" }) {
  const [open, setOpen] = useState(false);
  const close = () => setOpen(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <button type="button">Behind</button>
      {kind === "form" ? (
        <FormDialog open={open} title="Add" testid="f" error={null} submitDisabled={false} onClose={close} onSubmit={close}>
          <input aria-label="Name" />
          <input aria-label="Notes" />
        </FormDialog>
      ) : (
        <ConfirmDialog open={open} title="Remove?" description="Sure" confirmText="Remove" onConfirm={close} onCancel={close} />
      )}
    </>
  );
}

/** Opens the dialog from its button the way a keyboard user does: focused, then pressed. */
function openFrom(name: string) {
  const opener = screen.getByRole("button", { name });
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe("Modal focus", () => {
  it.each([
    ["a form on its first field", "form" as const, () => screen.getByRole("textbox", { name: "Name" })],
    ["a confirmation on its confirming button", "confirm" as const, () => screen.getByRole("button", { name: "Remove" })],
  ])("opens %s, and gives the focus back to its opener when it closes", async (_name, kind, first) => {
    render(<Opener kind={kind} />);
    const opener = openFrom("Open");
    expect(document.activeElement).toBe(first());
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });

  it("keeps Tab and Shift+Tab inside, and nothing behind it takes a click", () => {
    render(<Opener kind="form" />);
    openFrom("Open");
    const dialog = screen.getByRole("dialog");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialogName(dialog)).toBe("Add");
    const save = screen.getByRole("button", { name: "Save" });
    const close = screen.getByRole("button", { name: "Close" });
    save.focus();
    fireEvent.keyDown(save, { key: "Tab" });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
    expect(document.body.style.pointerEvents).toBe("none");
    expect(screen.queryByRole("button", { name: "Behind" })).toBeNull();
  });

  it("a confirmed confirmation gives the focus back too", async () => {
    render(<Opener kind="confirm" />);
    const opener = openFrom("Open");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(document.activeElement).toBe(opener));
    expect(document.body.style.pointerEvents).toBe("");
  });
});

/** The title that labels a dialog. */
const dialogName = (dialog: HTMLElement) => document.getElementById(dialog.getAttribute("aria-labelledby") ?? "")?.textContent;

/** The max-width utilities on the open dialog's panel. */
const panelWidths = () => [...screen.getByTestId("modal-panel").classList].filter((c) => c.startsWith("max-w-"));

describe("FormDialog", () => {
  it("is at most 28 rem wide (max-w-md), like every form dialog", () => {
    render(
      <FormDialog open title="T" testid="f" error={null} submitDisabled={false} onClose={() => {}} onSubmit={() => {}}>
        <input aria-label="name" />
      </FormDialog>,
    );
    expect(panelWidths()).toEqual(["max-w-md"]);
  });
});

describe("ConfirmDialog", () => {
  it("calls back and never closes itself", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog open title="Delete?" description="Sure" danger confirmText="Delete" onConfirm={onConfirm} onCancel={onCancel} />);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onConfirm).toHaveBeenCalledOnce();
    expect(onCancel).toHaveBeenCalledOnce();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Delete" }).className).toContain("bg-destructive");
  });
});

describe("Select", () => {
  it.each([
    ["a value matching no option shows the placeholder", "zzz", "Pick one", "Pick one"],
    ["no placeholder given", "zzz", undefined, "Select…"],
    ["a matching value shows its label", "b", "Pick one", "Beta"],
  ])("%s", (_name, value, placeholder, shown) => {
    render(<Select value={value} onChange={() => {}} placeholder={placeholder} options={[{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]} />);
    expect(screen.getByRole("button").textContent).toBe(shown);
  });

  it("picks an option, and closes without change on an outside press", () => {
    const onChange = vi.fn();
    render(
      <div>
        <span>outside</span>
        <Select value="a" onChange={onChange} options={[{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]} />
      </div>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Alpha" }));
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Alpha" }));
    fireEvent.click(screen.getByRole("option", { name: "Beta" }));
    expect(onChange).toHaveBeenCalledWith("b");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("an empty list says so", () => {
    render(<Select value="" onChange={() => {}} options={[]} />);
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getByRole("listbox").textContent).toBe("No options");
  });
});

describe("MarkdownView", () => {
  it("renders GitHub-flavoured Markdown and shows raw HTML as text", () => {
    const { container } = render(<MarkdownView content={"# Title\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n<b>bold</b> ~~gone~~"} />);
    expect(container.querySelector("h1")?.textContent).toBe("Title");
    expect(container.querySelector("table")).toBeTruthy();
    expect(container.querySelector("del")?.textContent).toBe("gone");
    expect(container.querySelector("b")).toBeNull();
    expect(container.textContent).toContain("<b>bold</b>");
  });

  it("keeps a table's column alignment and lets a wide table scroll inside its own box", () => {
    const { container } = render(<MarkdownView content={"| a | b |\n|:--|--:|\n| 1 | 2 |"} />);
    const table = container.querySelector("table")!;
    expect(table.parentElement?.className).toContain("overflow-x-auto");
    const align = [...table.querySelectorAll("th, td")].map((c) => (c as HTMLElement).style.textAlign);
    expect(align).toEqual(["left", "right", "left", "right"]);
  });

  it("shows raw HTML blocks as text", () => {
    const { container } = render(<MarkdownView content={"<div>block</div>\n\n<script>alert(1)</script>\n\n<img src=x onerror=alert(1)>"} />);
    expect(container.querySelectorAll("div")).toHaveLength(1); // the view's own
    expect(container.querySelector("script, img")).toBeNull();
    expect(container.textContent).toContain("<div>block</div>");
    expect(container.textContent).toContain("<script>alert(1)</script>");
  });

  it("renders autolink literals, task lists, nested lists and table cells", () => {
    const { container } = render(
      <MarkdownView
        content={[
          "See www.example.com/a and https://example.com/b.",
          "- [x] done\n- [ ] open",
          "1. one\n   - inner\n2. two",
          "| a | b |\n|:--|--:|\n| **x** | [y](https://y.example/) |",
        ].join("\n\n")}
      />,
    );
    const hrefs = [...container.querySelectorAll("p a")].map((a) => a.getAttribute("href"));
    expect(hrefs).toEqual(["http://www.example.com/a", "https://example.com/b"]);
    const boxes = [...container.querySelectorAll<HTMLInputElement>("li > input[type=checkbox]")];
    expect(boxes.map((b) => b.checked)).toEqual([true, false]);
    expect(container.textContent).not.toContain("[x]");
    expect(container.querySelector("ol > li > ul > li")?.textContent).toBe("inner");
    const cells = [...container.querySelectorAll("td")];
    expect(cells.map((c) => c.textContent)).toEqual(["x", "y"]);
    expect(cells[1].querySelector("a")?.className).toContain("underline");
  });

  it.each([
    ["https://example.com/x", "https://example.com/x"],
    ["mailto:me@example.com", "mailto:me@example.com"],
    ["XMPP:me@example.com", "XMPP:me@example.com"],
    ["javascript:alert(1)", ""],
    ["data:image/png;base64,AAAA", ""],
    ["custom:x", ""],
    ["file:///etc/passwd", ""],
    ["IRC://irc.example.com/room", "IRC://irc.example.com/room"],
    ["?q=a:b", "?q=a:b"],
    ["notes/a:b", "notes/a:b"],
    ["#top", "#top"],
  ])("link target %s becomes %j", (href, kept) => {
    const { container } = render(<MarkdownView content={`[link](${href}) ![img](${href})`} />);
    const [link, image] = [...container.querySelectorAll("a")];
    expect(link.getAttribute("href")).toBe(kept);
    expect(image.getAttribute("href")).toBe(kept);
    expect(image.textContent).toBe("img");
    expect(container.querySelector("img")).toBeNull();
  });

  it.each([
    ["https", "![chart](https://tracker.example/p.png)", "https://tracker.example/p.png", "chart"],
    ["http", "![chart](http://tracker.example/p.png?u=1)", "http://tracker.example/p.png?u=1", "chart"],
    ["protocol-relative", "![chart](//tracker.example/p.png)", "//tracker.example/p.png", "chart"],
    ["without alt text", "![](https://tracker.example/p.png)", "https://tracker.example/p.png", "https://tracker.example/p.png"],
    ["reference-style", "![chart][c]\n\n[c]: https://tracker.example/c.png \"Chart\"", "https://tracker.example/c.png", "chart"],
  ])("a %s remote image is a link and never an image", (_kind, content, href, text) => {
    const { container } = render(<MarkdownView content={content} />);
    expect(container.querySelector("img")).toBeNull();
    const image = [...container.querySelectorAll("a")].find((a) => a.getAttribute("href") === href);
    expect(image?.textContent).toBe(text);
  });

  it("an image inside a link is the link's text, not a nested link", () => {
    const { container } = render(<MarkdownView content={"[![badge](https://tracker.example/b.svg)](https://example.com/)"} />);
    expect(container.querySelector("img")).toBeNull();
    const links = [...container.querySelectorAll("a")];
    expect(links.map((a) => [a.getAttribute("href"), a.textContent])).toEqual([["https://example.com/", "badge"]]);
  });

  it("a data: image keeps the scheme rule: no image and no target, only its alt text", () => {
    const { container } = render(<MarkdownView content={"![dot](data:image/png;base64,iVBORw0KGgo=)"} />);
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("a")?.getAttribute("href")).toBe("");
    expect(container.textContent).toBe("dot");
  });

  it("an image link opens in the system browser with its title kept", async () => {
    const fake = installFakeBridge({ open_url: null });
    render(<MarkdownView content={'![chart](https://tracker.example/p.png "Weekly chart")'} />);
    const image = screen.getByRole("link", { name: "chart" });
    expect(image.getAttribute("title")).toBe("Weekly chart");
    expect(fireEvent.click(image)).toBe(false);
    await act(async () => {});
    expect(fake.calls).toEqual([{ name: "open_url", args: { url: "https://tracker.example/p.png" } }]);
  });

  it("a link opens in the system browser, never in the window", async () => {
    const fake = installFakeBridge({ open_url: null });
    render(<MarkdownView content={"[site](https://example.com/) and [local](#/settings)"} />);
    const before = window.location.hash;
    const site = screen.getByRole("link", { name: "site" });
    const clicked = fireEvent.click(site);
    expect(clicked).toBe(false); // default prevented
    fireEvent.click(screen.getByRole("link", { name: "local" }));
    await act(async () => {});
    expect(fake.calls).toEqual([{ name: "open_url", args: { url: "https://example.com/" } }]);
    expect(window.location.hash).toBe(before);
  });
});

describe("ProjectIcon", () => {
  it.each([
    [3.5, "14px"],
    [4, "16px"],
    [16, "64px"],
    [undefined, "20px"],
  ])("emoji at size %s is %s", (size, font) => {
    const { container } = render(<ProjectIcon icon="📁" size={size} />);
    expect((container.firstChild as HTMLElement).style.fontSize).toBe(font);
  });

  it("images use data URLs as they are and paths through the asset protocol", () => {
    const { container } = render(
      <>
        <ProjectIcon icon="data:image/png;base64,AAAA" />
        <ProjectIcon icon={"C:\\icons\\a.png"} size={16} />
      </>,
    );
    const [a, b] = Array.from(container.querySelectorAll("img"));
    expect(a.getAttribute("src")).toBe("data:image/png;base64,AAAA");
    expect(a.style.width).toBe("1.5rem");
    expect(b.getAttribute("src")).toBe("asset://localhost/" + encodeURIComponent("C:\\icons\\a.png"));
    expect(b.style.width).toBe("4rem");
    expect(a.getAttribute("draggable")).toBe("false");
  });
});

describe("TaskListRow", () => {
  const task = {
    id: "t",
    name: "Write",
    value: "critical",
    status: "done",
    actualScore: 0.25,
  } as Task;

  it("shows a done task with its labels and fallbacks", () => {
    const onToggle = vi.fn();
    const { container } = render(
      <TaskListRow task={task} canToggle onToggle={onToggle} onEdit={() => {}} onDelete={() => {}} showProject timeText="01-02 10:00" />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Mark as not done" }));
    expect(onToggle).toHaveBeenCalledOnce();
    expect(container.textContent).toContain("Unknown project");
    expect(container.textContent).toContain("📁");
    expect(container.textContent).toContain("Critical");
    expect(container.textContent).toContain("0.3");
    expect(container.textContent).toContain("01-02 10:00");
  });

  it("hides the toggle and the actions on request, and disables the toggle", () => {
    const { rerender } = render(<TaskListRow task={task} canToggle={false} onToggle={() => {}} onEdit={() => {}} onDelete={() => {}} />);
    expect((screen.getByRole("button", { name: "Mark as not done" }) as HTMLButtonElement).disabled).toBe(true);
    rerender(<TaskListRow task={task} canToggle onToggle={() => {}} onEdit={() => {}} onDelete={() => {}} hideToggle hideActions />);
    expect(screen.queryAllByRole("button")).toHaveLength(0);
  });

  it("keeps its edit and delete buttons in place and draws their icons once the row is hovered or focused", () => {
    const icons = () => ["Edit", "Delete"].map((name) => screen.getByRole("button", { name }).querySelector("svg"));
    const row = (container: HTMLElement) => container.firstElementChild!;

    const hovered = render(<TaskListRow task={task} canToggle onToggle={() => {}} onEdit={() => {}} onDelete={() => {}} />);
    expect(icons()).toEqual([null, null]);
    fireEvent.mouseEnter(row(hovered.container));
    expect(icons().every((icon) => icon !== null)).toBe(true);
    // A scrolled list hands the row another task: that one was never hovered.
    hovered.rerender(<TaskListRow task={{ ...task, id: "t-other" }} canToggle onToggle={() => {}} onEdit={() => {}} onDelete={() => {}} />);
    expect(icons()).toEqual([null, null]);
    hovered.unmount();

    const onEdit = vi.fn();
    render(<TaskListRow task={task} canToggle onToggle={() => {}} onEdit={onEdit} onDelete={() => {}} />);
    const edit = screen.getByRole("button", { name: "Edit" });
    act(() => edit.focus());
    expect(icons().every((icon) => icon !== null)).toBe(true);
    fireEvent.click(edit);
    expect(onEdit).toHaveBeenCalledWith(task);
  });
});
