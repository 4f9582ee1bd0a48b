import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ProjectScore } from "../../api/types";
import { makeTranslator } from "../../i18n/translate";
import { useLocaleStore } from "../../stores/localeStore";
import { ProjectBreakdown } from "./ProjectBreakdown";
import { ProjectChart } from "./ProjectChart";

afterEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
  vi.unstubAllGlobals();
});

const score = (projectName: string, points: number, i = 0): ProjectScore => ({
  projectId: `p${i}-${projectName}`,
  projectName,
  projectIcon: "🚀",
  taskCount: 1,
  score: points,
});
const WEEK = [score("Atlas", 270, 1), score("Beacon", 45, 2), score("Reading notes and a long project name", 30, 3)];

/** A bar's box in plot coordinates, read back from its path. */
function box(bar: Element) {
  const m = (bar.getAttribute("d") ?? "").match(/^M([^,]+),([^V]+)V[^A]+A[^ ]+ 0 0 1 [^,]+,([^H]+)H[^A]+A[^ ]+ 0 0 1 ([^,]+),/);
  if (!m) throw new Error(`not a bar: ${bar.getAttribute("d")}`);
  const [left, bottom, top, right] = m.slice(1).map(Number);
  return { left, right, top, bottom, width: right - left, height: bottom - top };
}
const bars = () => screen.queryAllByTestId("project-bar").map(box);
const scoreLabels = (c: HTMLElement) => Array.from(c.querySelectorAll("text[text-anchor=end]"), (t) => t.textContent);

describe("ProjectChart", () => {
  it("draws one bar per project in list order, scaled to its score, named under its slot", () => {
    const { container } = render(<ProjectChart entries={WEEK} width={600} height={192} />);
    const [a, b, c] = bars();
    expect(bars()).toHaveLength(3);
    expect(a.left).toBeLessThan(b.left);
    expect(b.left).toBeLessThan(c.left);
    expect(new Set([a.bottom, b.bottom, c.bottom]).size).toBe(1);
    expect(a.height / b.height).toBeCloseTo(270 / 45);
    expect(a.height / c.height).toBeCloseTo(270 / 30);
    expect(a.width).toBe(48);
    // The two top corners are rounded by 4 px, the bottom ones are square.
    expect(screen.getAllByTestId("project-bar")[0].getAttribute("d")).toMatch(/^M[^A]+A4,4 0 0 1 [^A]+A4,4 0 0 1 [^A]+Z$/);

    const labels = scoreLabels(container);
    expect(labels[0]).toBe("0");
    expect(Number(labels.at(-1))).toBeGreaterThanOrEqual(270);
    const names = Array.from(container.querySelectorAll("text[text-anchor=middle]"));
    expect(names.map((n) => n.querySelector("title")?.textContent)).toEqual(WEEK.map((p) => p.projectName));
    expect(names[0].lastChild?.textContent).toBe("Atlas");
    expect(names[2].lastChild?.textContent).toMatch(/^Reading .+…$/);
  });

  it("gives a single project one 48 px bar reaching the top of the scale", () => {
    render(<ProjectChart entries={[score("Atlas", 120)]} width={600} height={192} />);
    const [bar] = bars();
    expect(bar.width).toBe(48);
    expect(bar.height).toBeGreaterThan(100);
  });

  it("fits 30 projects side by side without overlap", () => {
    const many = Array.from({ length: 30 }, (_, i) => score(`Project ${i}`, 200 - i * 7, i));
    render(<ProjectChart entries={many} width={600} height={192} />);
    const all = bars();
    expect(all).toHaveLength(30);
    all.slice(1).forEach((bar, i) => expect(bar.left).toBeGreaterThan(all[i].right));
    expect(all.at(-1)!.right).toBeLessThanOrEqual(600);
  });

  it("draws flat bars over a 0 to 4 scale when every score is 0", () => {
    const { container } = render(<ProjectChart entries={[score("Atlas", 0, 1), score("Beacon", 0, 2)]} width={600} height={192} />);
    expect(bars().map((b) => b.height)).toEqual([0, 0]);
    expect(scoreLabels(container)).toEqual(["0", "1", "2", "3", "4"]);
  });

  it.each([
    ["no width", 0, 192],
    ["less width than the axis", 40, 192],
    ["no height", 600, 0],
  ])("draws nothing with %s", (_name, width, height) => {
    const { container } = render(<ProjectChart entries={WEEK} width={width} height={height} />);
    expect(container.innerHTML).toBe("");
  });

  it.each([
    ["en", "pts: 45"],
    ["zh-CN", "分: 45"],
  ] as const)("%s: hovering a slot shows the project and its score until the pointer leaves", (locale, line) => {
    useLocaleStore.setState({ locale, t: makeTranslator(locale) });
    const { container } = render(<ProjectChart entries={[...WEEK.slice(0, 2), score("Half", 12.25, 9)]} width={600} height={192} />);
    const slots = container.querySelectorAll("rect[fill=transparent]");
    fireEvent.mouseMove(slots[1], { clientX: 300, clientY: 50 });
    const tip = screen.getByRole("tooltip");
    expect(Array.from(tip.children, (p) => p.textContent)).toEqual(["Beacon", line]);
    expect(container.querySelector("rect[fill='var(--accent)']")).toBeTruthy();

    fireEvent.mouseMove(slots[2], { clientX: 500, clientY: 50 });
    expect(screen.getByRole("tooltip").lastElementChild?.textContent).toMatch(/: 12\.3$/);
    fireEvent.mouseLeave(slots[2]);
    expect(screen.queryByRole("tooltip")).toBeNull();
    expect(container.querySelector("rect[fill='var(--accent)']")).toBeNull();
  });
});

describe("ProjectBreakdown", () => {
  it("draws the chart at its box's size in the same pass as the rest of the card", () => {
    const measured = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
      () => ({ x: 0, y: 0, top: 0, left: 0, right: 600, bottom: 192, width: 600, height: 192, toJSON: () => ({}) }) as DOMRect,
    );
    try {
      render(<ProjectBreakdown entries={WEEK} />);
      expect(screen.getByTestId("project-breakdown").querySelector("svg")?.getAttribute("width")).toBe("600");
      expect(bars()).toHaveLength(3);
    } finally {
      measured.mockRestore();
    }
  });

  it("sizes the chart to its box and follows it when it resizes", async () => {
    const boxes: Array<(width: number) => void> = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private readonly report: ResizeObserverCallback) {}
        observe() {
          boxes.push((width) => this.report([{ contentRect: { width, height: 192, top: 0, left: 0 } } as ResizeObserverEntry], this as never));
        }
        unobserve() {}
        disconnect() {}
      },
    );
    const resize = async (width: number) => {
      await act(async () => {
        boxes.forEach((report) => report(width));
        await new Promise((done) => setTimeout(done, 120));
      });
    };
    render(<ProjectBreakdown entries={WEEK} />);
    expect(screen.queryAllByTestId("project-bar")).toHaveLength(0);

    await resize(600);
    expect(screen.getByTestId("project-breakdown").querySelector("svg")?.getAttribute("width")).toBe("600");
    expect(bars()).toHaveLength(3);

    await resize(120);
    expect(screen.getByTestId("project-breakdown").querySelector("svg")?.getAttribute("width")).toBe("120");
    expect(bars().every((b) => b.width < 48)).toBe(true);
  });
});
