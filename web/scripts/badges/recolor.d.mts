export type BadgeVariant = "unlocked" | "locked-light" | "locked-dark";
export interface PaletteEntry {
  role: string;
  unlocked: string;
  "locked-light": string;
  "locked-dark": string;
}
export const PALETTE: readonly PaletteEntry[];
export const VARIANTS: readonly BadgeVariant[];
export const LOCKED_SUFFIX: string;
export function badgeProblems(svg: string): string[];
export function badgeTitle(svg: string): string | null;
export function badgeVariant(svg: string, variant: BadgeVariant): string;
export function minifySvg(svg: string): string;
export function svgDataUrl(svg: string): string;
