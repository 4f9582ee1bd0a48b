import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode, type RefObject } from "react";
import { defaultRangeExtractor, elementScroll, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import { useScrollParent } from "./scrollParent";
import { useRowSlots, type ItemKey } from "./rowSlots";

export interface WindowedListProps<T> {
  items: readonly T[];
  /** Stays with an item across reloads, so its measured height and its row survive them. */
  itemKey: (item: T) => string;
  /** A first guess of an item's height in pixels; every drawn item is measured. */
  estimateSize: (item: T) => number;
  /**
   * Draws one item. As the list scrolls, what it returns may be handed
   * another item in place of one that left the view, so state kept inside
   * it must be kept per item.
   */
  renderItem: (item: T) => ReactNode;
  /** What a screen reader announces for the list. */
  label: string;
  className?: string;
  testId?: string;
}

// Rows drawn beyond each edge of the visible part: enough that Tab from the
// last visible row lands on a drawn one, which the browser then scrolls into view.
const OVERSCAN = 10;

/**
 * A list that draws only the items near the visible part of the main area,
 * however long it is. The list keeps its place in the page's flow (it scrolls
 * with the screen, not inside a box of its own), items may differ in height,
 * and a focused item stays drawn while it is scrolled away, so focus is never
 * lost to the page. Screen readers learn each item's place from
 * aria-posinset and aria-setsize, as most items are not in the document.
 * Scrolling down draws the items coming into view in the elements of those
 * that left it (see rowSlots.ts), which costs the browser less on each frame
 * than building new ones.
 */
export function WindowedList<T>({ items, itemKey, estimateSize, renderItem, label, className, testId }: WindowedListProps<T>) {
  const scroller = useScrollParent();
  const listRef = useRef<HTMLDivElement>(null);
  const scrollMargin = useScrollMargin(listRef, scroller);
  const focus = useFocusedItem(items, itemKey);

  const getItemKey = useCallback((index: number) => itemKey(items[index]), [items, itemKey]);
  const virtualizer = useVirtualizer<HTMLElement, HTMLDivElement>({
    count: items.length,
    getScrollElement: () => scroller,
    estimateSize: (index) => estimateSize(items[index]),
    getItemKey,
    overscan: OVERSCAN,
    scrollMargin,
    rangeExtractor: focus.rangeExtractor,
    // A scroll redraws the items in React's own turn, not inside the scroll
    // event; the items drawn beyond each edge cover the frame in between.
    useFlushSync: false,
    scrollToFn: scrollKeepingPlace,
  });

  const drawn = virtualizer.getVirtualItems();
  const slots = useRowSlots(drawn.map((row) => row.key), focus.heldKey());

  return (
    <div
      ref={listRef}
      role="list"
      aria-label={label}
      className={className}
      data-testid={testId}
      style={{ position: "relative", height: virtualizer.getTotalSize() }}
      onFocus={focus.onFocus}
      onBlur={focus.onBlur}
    >
      {drawn.map((row) => (
        <WindowedItem
          key={slots.get(row.key)}
          itemKey={row.key}
          index={row.index}
          setSize={items.length}
          offset={row.start - scrollMargin}
          measure={virtualizer.measureElement}
        >
          {renderItem(items[row.index])}
        </WindowedItem>
      ))}
    </div>
  );
}

interface WindowedItemProps {
  itemKey: ItemKey;
  index: number;
  setSize: number;
  offset: number;
  measure: (node: HTMLDivElement | null) => void;
  children: ReactNode;
}

/** One drawn item, measured when it is drawn and whenever it is handed another item. */
function WindowedItem({ itemKey, index, setSize, offset, measure, children }: WindowedItemProps) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    measure(ref.current);
  }, [measure, itemKey]);
  // Lets the virtualizer forget the element once it has left the document.
  useLayoutEffect(() => () => measure(null), [measure]);
  return (
    <div
      ref={ref}
      data-index={index}
      role="listitem"
      aria-posinset={index + 1}
      aria-setsize={setSize}
      style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${offset}px)` }}
    >
      {children}
    </div>
  );
}

/**
 * How the list scrolls its scroller. When a row above the visible part turns
 * out taller or shorter than guessed, the virtualizer scrolls by the
 * difference so the rows in view stay put, computed from the last scroll
 * position it heard of. The browser tells of a scroll only at its next
 * frame, so a list change landing in between (a reload's answer right after
 * a jump to the top) would scroll back to where the list was. The
 * difference is therefore added to where the scroller really is.
 */
export function scrollKeepingPlace(
  offset: number,
  options: { adjustments?: number; behavior?: ScrollBehavior },
  instance: Virtualizer<HTMLElement, HTMLDivElement>,
) {
  const scroller = instance.scrollElement;
  if (options.adjustments === undefined || !scroller) return elementScroll(offset, options, instance);
  scroller.scrollTo?.({ top: scroller.scrollTop + options.adjustments, behavior: options.behavior });
}

/**
 * How far below the top of the scroller's content the list begins. What lies
 * above it (a banner, another list) changes size without the list drawing
 * again, so the scroller's content is watched as well.
 */
function useScrollMargin(list: RefObject<HTMLElement | null>, scroller: HTMLElement | null): number {
  const [margin, setMargin] = useState(0);
  const measure = useCallback(() => {
    const el = list.current;
    if (!el || !scroller) return;
    const top = el.getBoundingClientRect().top - scroller.getBoundingClientRect().top - scroller.clientTop + scroller.scrollTop;
    const next = Math.round(top);
    setMargin((prev) => (prev === next ? prev : next));
  }, [list, scroller]);

  // Measured when the list is first drawn, then whenever the scroller's
  // content changes size: never on a redraw for scrolling, where reading the
  // layout would force it on every frame.
  useLayoutEffect(measure, [measure]);
  useEffect(() => {
    if (!scroller || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (const child of scroller.children) observer.observe(child);
    return () => observer.disconnect();
  }, [scroller, measure]);
  return margin;
}

/** Keeps the item holding the keyboard focus among the drawn ones. */
function useFocusedItem<T>(items: readonly T[], itemKey: (item: T) => string) {
  const focusedKey = useRef<string | null>(null);
  const focusedIndex = useRef<number | null>(null);

  // A reload moves items; the focused one is found again by its key.
  useEffect(() => {
    if (focusedKey.current === null) return;
    const index = items.findIndex((item) => itemKey(item) === focusedKey.current);
    focusedIndex.current = index < 0 ? null : index;
    if (index < 0) focusedKey.current = null;
  }, [items, itemKey]);

  const rangeExtractor = useCallback((range: Range) => {
    const drawn = defaultRangeExtractor(range);
    const f = focusedIndex.current;
    if (f === null || f >= range.count || drawn.includes(f)) return drawn;
    return f < drawn[0] ? [f, ...drawn] : [...drawn, f];
  }, []);

  const onFocus = (e: FocusEvent<HTMLElement>) => {
    const item = (e.target as HTMLElement).closest<HTMLElement>("[data-index]");
    if (!item || !e.currentTarget.contains(item)) return;
    const index = Number(item.dataset.index);
    focusedIndex.current = index;
    focusedKey.current = itemKey(items[index]);
  };
  const onBlur = (e: FocusEvent<HTMLElement>) => {
    if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
    focusedIndex.current = null;
    focusedKey.current = null;
  };

  const heldKey = () => focusedKey.current;

  return { rangeExtractor, onFocus, onBlur, heldKey };
}
