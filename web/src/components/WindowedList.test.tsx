import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { WindowedList, scrollKeepingPlace } from "./WindowedList";
import { renderInMainArea, MAIN_AREA_HEIGHT } from "../test/mainArea";
import { fakeItemHeights, scrollMainTo } from "../test/layout";

interface Item {
  id: string;
  name: string;
}

const makeItems = (count: number): Item[] => Array.from({ length: count }, (_, i) => ({ id: `k${i}`, name: `Item ${i}` }));

function List({ items }: { items: readonly Item[] }) {
  return (
    <WindowedList
      items={items}
      itemKey={(item) => item.id}
      estimateSize={() => 40}
      renderItem={(item) => <button type="button">{item.name}</button>}
      label="Things"
    />
  );
}

const drawnNames = () => screen.queryAllByRole("button").map((b) => b.textContent);
const itemOf = (name: string) => screen.getByText(name).closest<HTMLElement>("[role=listitem]")!;
const offsetOf = (name: string) => itemOf(name).style.transform;

afterEach(() => {
  vi.restoreAllMocks();
});

describe("WindowedList", () => {
  it("draws a screenful of a long list, not all of it, and tells each drawn item's place", () => {
    fakeItemHeights(() => 40);
    renderInMainArea(<List items={makeItems(10_000)} />);
    const list = screen.getByRole("list", { name: "Things" });
    const names = drawnNames();
    expect(names[0]).toBe("Item 0");
    // 600 px of 40 px rows, and a few beyond the edge for the keyboard.
    expect(names.length).toBeGreaterThanOrEqual(MAIN_AREA_HEIGHT / 40);
    expect(names.length).toBeLessThan(40);
    expect(list.style.height).toBe(`${10_000 * 40}px`);
    const first = within(list).getAllByRole("listitem")[0];
    expect([first.getAttribute("aria-posinset"), first.getAttribute("aria-setsize")]).toEqual(["1", "10000"]);
  });

  it("scrolling the main area draws the items it reaches and drops those it left", () => {
    fakeItemHeights(() => 40);
    renderInMainArea(<List items={makeItems(10_000)} />);
    act(() => scrollMainTo(500 * 40));
    const names = drawnNames();
    expect(names).toContain("Item 500");
    expect(names).toContain("Item 510");
    expect(names).not.toContain("Item 0");
    expect(itemOf("Item 500").getAttribute("aria-posinset")).toBe("501");
    expect(offsetOf("Item 500")).toBe(`translateY(${500 * 40}px)`);
  });

  it("scrolling reads no layout: where the list begins is measured only when it is drawn or the content changes size", () => {
    fakeItemHeights(() => 40);
    renderInMainArea(<List items={makeItems(10_000)} />);
    const reads = vi.mocked(Element.prototype.getBoundingClientRect);
    reads.mockClear();
    act(() => scrollMainTo(500 * 40));
    act(() => scrollMainTo(900 * 40));
    expect(drawnNames()).toContain("Item 900");
    expect(reads).not.toHaveBeenCalled();
  });

  it("places items by their measured heights, which may differ", () => {
    // Every third item is a tall one (a wrapped line, a day's header).
    fakeItemHeights((i) => (i % 3 === 0 ? 90 : 30));
    renderInMainArea(<List items={makeItems(9)} />);
    expect([offsetOf("Item 0"), offsetOf("Item 1"), offsetOf("Item 3"), offsetOf("Item 4")]).toEqual([
      "translateY(0px)",
      "translateY(90px)",
      "translateY(150px)",
      "translateY(240px)",
    ]);
    expect(screen.getByRole("list").style.height).toBe(`${3 * 90 + 6 * 30}px`);
  });

  it("keeps the focused item drawn while it is scrolled far away", () => {
    fakeItemHeights(() => 40);
    renderInMainArea(<List items={makeItems(10_000)} />);
    const button = screen.getByText("Item 2");
    act(() => button.focus());
    fireEvent.focus(button);
    act(() => scrollMainTo(5_000 * 40));
    expect(screen.getByText("Item 2")).toBe(button);
    expect(document.activeElement).toBe(button);
    expect(drawnNames()).toContain("Item 5000");

    // Once focus has gone elsewhere it is dropped like any other.
    act(() => button.blur());
    fireEvent.blur(button);
    act(() => scrollMainTo(5_000 * 40 + 40));
    expect(drawnNames()).not.toContain("Item 2");
  });

  it("scrolling down draws the items it reaches in the elements of those it left, and the document stays in the list's order both ways", () => {
    fakeItemHeights(() => 40);
    renderInMainArea(<List items={makeItems(10_000)} />);
    const drawnElements = () => new Set(screen.getAllByRole("listitem"));
    act(() => scrollMainTo(40 * 500));
    const before = drawnElements();
    act(() => scrollMainTo(40 * 508));
    expect(drawnNames()).not.toContain("Item 490");
    expect(drawnNames()).toContain("Item 530");
    expect([...drawnElements()].every((element) => before.has(element))).toBe(true);

    // Tab follows the document, so its order is the items' order.
    const inOrder = () => {
      const places = screen.getAllByRole("listitem").map((item) => Number(item.getAttribute("aria-posinset")));
      return places.every((place, i) => i === 0 || place === places[i - 1] + 1);
    };
    expect(inOrder()).toBe(true);
    act(() => scrollMainTo(40 * 492));
    expect(drawnNames()).toContain("Item 482");
    expect(inOrder()).toBe(true);
  });

  it("the row of a focused item that leaves the list is not handed to another item", () => {
    fakeItemHeights(() => 40);
    const items = makeItems(100);
    const view = renderInMainArea(<List items={items} />);
    const button = screen.getByText("Item 2");
    act(() => button.focus());
    fireEvent.focus(button);
    view.rerender(<List items={items.filter((item) => item.id !== "k2")} />);
    expect(button.isConnected).toBe(false);
    expect(screen.queryByText("Item 2")).toBeNull();
  });

  it("a new list with the same keys keeps the drawn elements, so nothing is drawn afresh", () => {
    fakeItemHeights(() => 40);
    const items = makeItems(100);
    const view = renderInMainArea(<List items={items} />);
    const before = itemOf("Item 5");
    view.rerender(<List items={items.map((item) => ({ ...item }))} />);
    expect(itemOf("Item 5")).toBe(before);
  });

  it("an empty list draws nothing and has no height", () => {
    renderInMainArea(<List items={[]} />);
    expect(screen.getByRole("list").style.height).toBe("0px");
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
  });
  it("adds a correction for rows measured above the view to where the scroller is, not to where the list last heard it was", () => {
    const scroller = document.createElement("main");
    const scrollTo = vi.fn((to: ScrollToOptions) => void (scroller.scrollTop = to.top ?? scroller.scrollTop));
    Object.defineProperty(scroller, "scrollTo", { value: scrollTo });
    const instance = { scrollElement: scroller, options: { horizontal: false } } as unknown as Parameters<typeof scrollKeepingPlace>[2];
    // The list last heard of 288,026 px; the user has since jumped to the top.
    scroller.scrollTop = 0;
    scrollKeepingPlace(288_026, { adjustments: 2 }, instance);
    expect(scroller.scrollTop).toBe(2);
    // A scroll to a place, with no correction in it, goes where it is asked.
    scrollKeepingPlace(500, {}, instance);
    expect(scroller.scrollTop).toBe(500);
  });
});
