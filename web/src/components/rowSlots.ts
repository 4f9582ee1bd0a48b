import { useLayoutEffect, useRef } from "react";

export type ItemKey = string | number | bigint;

export interface Slots {
  /** The element, by its React key, that draws each drawn item. */
  slotOf: Map<ItemKey, number>;
  /** The next key never given to an element. */
  nextFresh: number;
}

/**
 * Which element draws each item, by its React key. An item that stays drawn
 * keeps its element. Items that come into view below every item that stays
 * (scrolling down) take the elements of items that went out of view, so the
 * browser moves a few rows to the bottom instead of building new ones on
 * every frame. Items that come in above an item that stays get new elements:
 * React keeps the document in the list's order, which keyboard focus
 * follows, and putting a reused element first would make it move every
 * element after it. The element of `held` (the item holding the focus) is
 * never handed on, so focus never lands on another item's row.
 */
export function assignSlots(before: Slots, keys: readonly ItemKey[], held: ItemKey | null): Slots {
  const staying = new Set<ItemKey>();
  for (const key of keys) if (before.slotOf.has(key)) staying.add(key);
  const free: number[] = [];
  for (const [key, slot] of before.slotOf) if (!staying.has(key) && key !== held) free.push(slot);

  let lastStaying = -1;
  keys.forEach((key, at) => {
    if (staying.has(key)) lastStaying = at;
  });

  const slotOf = new Map<ItemKey, number>();
  let nextFresh = before.nextFresh;
  keys.forEach((key, at) => {
    const kept = before.slotOf.get(key);
    if (kept !== undefined) slotOf.set(key, kept);
    else if (at > lastStaying && free.length > 0) slotOf.set(key, free.shift()!);
    else slotOf.set(key, nextFresh++);
  });
  return { slotOf, nextFresh };
}

/** The elements of the drawn items, as last drawn: see assignSlots. */
export function useRowSlots(keys: readonly ItemKey[], held: ItemKey | null): Map<ItemKey, number> {
  const drawn = useRef<Slots>({ slotOf: new Map(), nextFresh: 0 });
  const next = assignSlots(drawn.current, keys, held);
  // Taken as the last drawn only once React has drawn them, so a draw it
  // throws away hands out no element.
  useLayoutEffect(() => {
    drawn.current = next;
  });
  return next.slotOf;
}
