import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useBoxSize, type BoxSize } from "./useBoxSize";

// jsdom lays nothing out: the element's border box and the observer's
// reports are stood in for, as a browser would give them.
let report: ((rect: { width: number; height: number }) => void) | null = null;
class StandInObserver {
  constructor(private readonly told: ResizeObserverCallback) {}
  observe() {
    report = (contentRect) => this.told([{ contentRect } as ResizeObserverEntry], this as unknown as ResizeObserver);
  }
  disconnect() {}
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  report = null;
});

function Box({ seen }: { seen: BoxSize[] }) {
  const { ref, size } = useBoxSize<HTMLDivElement>();
  seen.push(size);
  return <div ref={ref} style={{ padding: "10px 20px", border: "2px solid" }} />;
}

describe("useBoxSize", () => {
  it("reads the content box first and as the box resizes, so a padded box keeps its size", () => {
    vi.stubGlobal("ResizeObserver", StandInObserver);
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ width: 344, height: 124 } as DOMRect);
    const seen: BoxSize[] = [];
    render(<Box seen={seen} />);
    expect(seen[seen.length - 1]).toEqual({ width: 300, height: 100 });
    // The observer's first report is of the same box: the size holds.
    act(() => report?.({ width: 300, height: 100 }));
    expect(seen[seen.length - 1]).toEqual({ width: 300, height: 100 });
    act(() => report?.({ width: 280, height: 90 }));
    expect(seen[seen.length - 1]).toEqual({ width: 280, height: 90 });
  });
});
