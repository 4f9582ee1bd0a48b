import { useLayoutEffect, useRef, useState } from "react";

export interface BoxSize {
  width: number;
  height: number;
}

/** The content box of `el`: its border box less its borders and padding, as a resize observer tells it. */
function contentSize(el: HTMLElement): BoxSize {
  const box = el.getBoundingClientRect();
  const style = getComputedStyle(el);
  const px = (value: string) => parseFloat(value) || 0;
  const across = px(style.paddingLeft) + px(style.paddingRight) + px(style.borderLeftWidth) + px(style.borderRightWidth);
  const down = px(style.paddingTop) + px(style.paddingBottom) + px(style.borderTopWidth) + px(style.borderBottomWidth);
  return { width: Math.max(0, box.width - across), height: Math.max(0, box.height - down) };
}

/**
 * The size of an element's content box, where what is drawn to fit it
 * goes: read once before the element is first painted, so the drawing
 * appears in the same frame, then kept up to date as the box resizes.
 */
export function useBoxSize<E extends HTMLElement>() {
  const ref = useRef<E>(null);
  const [size, setSize] = useState<BoxSize>({ width: 0, height: 0 });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const take = (width: number, height: number) =>
      setSize((prev) => (prev.width === width && prev.height === height ? prev : { width, height }));
    const first = contentSize(el);
    take(first.width, first.height);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect;
      if (rect) take(rect.width, rect.height);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  return { ref, size };
}
