// Build step of the badge set: reads the hand-drawn unlocked badges, checks
// that they use only palette colours, derives the two grey locked variants
// and serves all of them to the bundle as SVG data URLs through a virtual
// module, so the program ships no image files of its own.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { VARIANTS, badgeProblems, badgeVariant, svgDataUrl } from "./recolor.mjs";

export const BADGE_MODULE = "virtual:achievement-badges";
const RESOLVED = "\0" + BADGE_MODULE;
export const BADGE_SOURCE_DIR = fileURLToPath(new URL("../../src/assets/achievements/svg/unlocked/", import.meta.url));

/** Every badge image keyed "variant/id", as data URLs. */
export function buildBadgeSet(dir = BADGE_SOURCE_DIR) {
  const images = {};
  const files = readdirSync(dir).filter((name) => name.endsWith(".svg")).sort();
  for (const name of files) {
    const id = name.slice(0, -".svg".length);
    const svg = readFileSync(join(dir, name), "utf8");
    const problems = badgeProblems(svg);
    if (problems.length > 0) throw new Error(`badge ${name}: ${problems.join("; ")}`);
    for (const variant of VARIANTS) images[`${variant}/${id}`] = svgDataUrl(badgeVariant(svg, variant));
  }
  return { images, files: files.map((name) => join(dir, name)) };
}

export function achievementBadges() {
  return {
    name: "kelvarion-achievement-badges",
    resolveId(id) {
      return id === BADGE_MODULE ? RESOLVED : null;
    },
    load(id) {
      if (id !== RESOLVED) return null;
      const { images, files } = buildBadgeSet();
      for (const file of files) this.addWatchFile(file);
      return `export default ${JSON.stringify(images)};`;
    },
  };
}
