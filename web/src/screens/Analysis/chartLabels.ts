// Project names under the bars share the chart's width: each one is cut to
// the room of its own bar slot, so neighbouring names never run together.

/** Rough width in pixels of a character of 12 px text: CJK and emoji are wide. */
const charWidth = (cp: number) => (cp < 0x80 ? 7 : cp < 0x1100 ? 8 : 12);

const ELLIPSIS = "…";
const ELLIPSIS_WIDTH = 12;

/** The text as it is when it fits, else as many whole characters as fit and "…". */
export function fitLabel(text: string, maxPx: number): string {
  const chars = Array.from(text);
  const width = chars.reduce((w, c) => w + charWidth(c.codePointAt(0) ?? 0), 0);
  if (width <= maxPx) return text;
  let used = ELLIPSIS_WIDTH;
  let kept = "";
  for (const c of chars) {
    used += charWidth(c.codePointAt(0) ?? 0);
    if (used > maxPx) break;
    kept += c;
  }
  return kept + ELLIPSIS;
}
