// The badge set: three images per achievement id, built into the bundle as
// SVG data URLs. The locked greys are derived from the unlocked drawings at
// build time, so only the unlocked drawings are kept as sources.
import images from "virtual:achievement-badges";

export type BadgeVariant = "unlocked" | "locked-light" | "locked-dark";

/** The data URL of one badge image, or undefined when the set has none. */
export function badgeImage(variant: BadgeVariant, id: string): string | undefined {
  const key = `${variant}/${id}`;
  return Object.prototype.hasOwnProperty.call(images, key) ? images[key] : undefined;
}
