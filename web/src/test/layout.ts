import { vi } from "vitest";

/**
 * A little layout for windowed lists, which jsdom never lays out (every
 * element measures 0 there): items get the height `heightOf` gives for their
 * index, and everything inside the main area moves up as it scrolls, as if it
 * all began at the top of its content. Undone by vi.restoreAllMocks().
 */
export function fakeItemHeights(heightOf: (index: number) => number) {
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
    const index = this.getAttribute("data-index");
    return index === null ? 0 : heightOf(Number(index));
  });
  const original = Element.prototype.getBoundingClientRect;
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const main = this.closest("main");
    if (!main || main === this) return original.call(this);
    const top = -main.scrollTop;
    return { x: 0, y: top, top, left: 0, bottom: top, right: 0, width: 0, height: 0, toJSON: () => ({}) } as DOMRect;
  });
}

/** Scrolls the stand-in main area to `top` pixels, as the user's wheel would. */
export function scrollMainTo(top: number) {
  const main = document.querySelector("main");
  if (!main) throw new Error("no main area");
  main.scrollTop = top;
  main.dispatchEvent(new Event("scroll"));
}
