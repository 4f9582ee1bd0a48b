// Turns an unlocked badge drawing into its locked variants. Every colour of a
// badge comes from the eight-colour palette, and each palette role has one
// fixed grey per locked variant, so a locked badge keeps its drawing and loses
// only its colour. Pure text work: the build step and the tests share it.

/** Palette roles: the unlocked colour and its grey in each locked variant. */
export const PALETTE = [
  { role: "outline", unlocked: "233E42", "locked-light": "74797A", "locked-dark": "A1A8AA" },
  { role: "dark teal", unlocked: "347D77", "locked-light": "A2A8A9", "locked-dark": "4D5456" },
  { role: "sage", unlocked: "83BDA9", "locked-light": "C5C9C9", "locked-dark": "535B5E" },
  { role: "pale green", unlocked: "C6E2CF", "locked-light": "DADDDC", "locked-dark": "5E6567" },
  { role: "coral", unlocked: "DC704F", "locked-light": "A7AAAC", "locked-dark": "667074" },
  { role: "gold", unlocked: "E4B15E", "locked-light": "C6C8C6", "locked-dark": "53595B" },
  { role: "peach", unlocked: "F3AC83", "locked-light": "D0D1CE", "locked-dark": "596164" },
  { role: "cream", unlocked: "FFF1CD", "locked-light": "F4F3EF", "locked-dark": "3A4144" },
];

export const VARIANTS = ["unlocked", "locked-light", "locked-dark"];
export const LOCKED_SUFFIX = " · 未解锁";

const HEX = /#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b/g;
const TITLE = /<title>([^<]*)<\/title>/;

/** The grey that replaces an unlocked colour in a variant, by hex digits. */
function greyTable(variant) {
  const table = new Map();
  for (const entry of PALETTE) table.set(entry.unlocked, entry[variant]);
  return table;
}

/**
 * Problems of a badge source: a colour outside the palette (it would stay
 * coloured when locked), a missing or misplaced title, a wrong canvas.
 * Empty when the source is sound.
 */
export function badgeProblems(svg) {
  const problems = [];
  const known = new Set(PALETTE.map((p) => p.unlocked));
  for (const m of svg.matchAll(HEX)) {
    if (!known.has(m[1].toUpperCase())) problems.push(`colour #${m[1]} is not in the palette`);
  }
  if (/\b(rgb|hsl|oklch|currentColor)\b/i.test(svg)) problems.push("colours must be written as palette hex");
  if (/\bfill\s*=\s*"(?!none|#)/.test(svg) || /\bstroke\s*=\s*"(?!none|#)/.test(svg)) {
    problems.push("named colours are not allowed");
  }
  const open = /^\s*<svg\b([^>]*)>\s*<title>/.exec(svg);
  if (!open) problems.push("the title must be the first element");
  else {
    const attrs = open[1];
    for (const want of ['viewBox="0 0 96 96"', 'width="96"', 'height="96"', 'role="img"']) {
      if (!attrs.includes(want)) problems.push(`the svg element lacks ${want}`);
    }
  }
  return problems;
}

/** The title text of a badge, or null. */
export function badgeTitle(svg) {
  const m = TITLE.exec(svg);
  return m ? m[1] : null;
}

/**
 * The drawing of `variant`: for a locked variant every palette colour becomes
 * its grey and the title gains the locked suffix; "unlocked" is unchanged.
 */
export function badgeVariant(svg, variant) {
  if (variant === "unlocked") return svg;
  if (variant !== "locked-light" && variant !== "locked-dark") throw new Error(`unknown badge variant ${variant}`);
  const greys = greyTable(variant);
  const recoloured = svg.replace(HEX, (whole, digits) => {
    const grey = greys.get(digits.toUpperCase());
    if (!grey) throw new Error(`colour ${whole} is not in the badge palette`);
    return "#" + grey;
  });
  return recoloured.replace(TITLE, (_whole, text) => `<title>${text}${LOCKED_SUFFIX}</title>`);
}

/** Collapses the layout whitespace that a hand-written source carries. */
export function minifySvg(svg) {
  return svg
    .replace(/<!--[\s\S]*?-->/g, "")
    .replace(/>\s+</g, "><")
    .replace(/\s+/g, " ")
    .trim();
}

/**
 * A compact SVG data URL: single quotes inside, and only the characters that
 * a URL cannot carry percent-encoded.
 */
export function svgDataUrl(svg) {
  const body = encodeURIComponent(minifySvg(svg).replace(/"/g, "'"))
    .replace(/%20/g, " ")
    .replace(/%3D/g, "=")
    .replace(/%3A/g, ":")
    .replace(/%2F/g, "/")
    .replace(/%2C/g, ",")
    .replace(/%3B/g, ";");
  return "data:image/svg+xml," + body;
}
