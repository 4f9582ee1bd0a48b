import { describe, expect, it } from "vitest";
import { assignSlots, type ItemKey, type Slots } from "./rowSlots";

const drawnAs = (keys: ItemKey[]): Slots => ({ slotOf: new Map(keys.map((key, slot) => [key, slot])), nextFresh: keys.length });
const slotsIn = (slots: Slots, keys: ItemKey[]) => keys.map((key) => slots.slotOf.get(key));

describe("assignSlots", () => {
  it.each([
    {
      case: "scrolling down: the items coming in below take the elements of those gone above",
      before: ["a", "b", "c", "d"],
      now: ["c", "d", "e", "f"],
      held: null,
      slots: [2, 3, 0, 1],
    },
    {
      case: "scrolling up: the items coming in above get new elements, so none staying moves",
      before: ["c", "d", "e", "f"],
      now: ["a", "b", "c", "d"],
      held: null,
      slots: [4, 5, 0, 1],
    },
    {
      case: "an item coming in between staying items gets a new element",
      before: ["a", "b", "c"],
      now: ["a", "x", "c"],
      held: null,
      slots: [0, 3, 2],
    },
    {
      case: "a jump far away draws every item in the elements it had",
      before: ["a", "b", "c"],
      now: ["x", "y", "z"],
      held: null,
      slots: [0, 1, 2],
    },
    {
      case: "the element of the item holding the focus is never handed on",
      before: ["a", "b", "c", "d"],
      now: ["c", "d", "e", "f"],
      held: "a",
      slots: [2, 3, 1, 4],
    },
  ])("$case", ({ before, now, held, slots }) => {
    expect(slotsIn(assignSlots(drawnAs(before), now, held), now)).toEqual(slots);
  });

  it("never gives one element to two items, however the view moves", () => {
    let slots: Slots = { slotOf: new Map(), nextFresh: 0 };
    for (const start of [0, 3, 9, 7, 100, 98, 0, 4]) {
      const keys = Array.from({ length: 6 }, (_, i) => `k${start + i}`);
      slots = assignSlots(slots, keys, "k2");
      expect(new Set(slots.slotOf.values()).size).toBe(keys.length);
    }
  });
});
