// Geometry of the square pan-and-zoom crop. Lengths are screen pixels unless
// named otherwise; pw and ph are the preview's size in its own pixels.
import type { CropInput, ProjectIconImage } from "../../api/types";

export const VIEWPORT = 256;
export const ZOOM_MIN = 1;
export const ZOOM_MAX = 4;
export const ZOOM_STEP = 0.05;

export interface Offset {
  x: number;
  y: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Screen pixels per preview pixel at zoom 1: the shorter side fills the viewport. */
export function baseScale(pw: number, ph: number): number {
  return pw > 0 ? VIEWPORT / Math.min(pw, ph) : 1;
}

export function displayedSize(pw: number, ph: number, zoom: number): { dw: number; dh: number } {
  const b = baseScale(pw, ph);
  return { dw: pw * b * zoom, dh: ph * b * zoom };
}

/** Keeps the image covering the whole viewport. */
export function clampOffset(offset: Offset, dw: number, dh: number): Offset {
  const hx = Math.max(0, (dw - VIEWPORT) / 2);
  const hy = Math.max(0, (dh - VIEWPORT) / 2);
  // "+ 0" turns a negative zero into zero.
  return { x: clamp(offset.x, -hx, hx) + 0, y: clamp(offset.y, -hy, hy) + 0 };
}

export function clampZoom(zoom: number): number {
  return Number.isFinite(zoom) ? clamp(zoom, ZOOM_MIN, ZOOM_MAX) : ZOOM_MIN;
}

export const zoomPercent = (zoom: number) => `${Math.round(zoom * 100)}%`;

/**
 * The part of the source image that the viewport shows: the viewport's
 * rectangle in preview pixels, scaled to the source's size.
 */
export function cropRect(preview: ProjectIconImage, zoom: number, offset: Offset): CropInput {
  const pw = preview.previewWidth;
  const ph = preview.previewHeight;
  const { dw, dh } = displayedSize(pw, ph, zoom);
  const s = baseScale(pw, ph) * zoom;
  const half = VIEWPORT / 2;
  const left = clamp((dw / 2 - half - offset.x) / s, 0, pw - 1);
  const top = clamp((dh / 2 - half - offset.y) / s, 0, ph - 1);
  const width = Math.max(1, Math.min(VIEWPORT / s, pw - left));
  const height = Math.max(1, Math.min(VIEWPORT / s, ph - top));
  const rx = preview.width / pw;
  const ry = preview.height / ph;
  return { sx: left * rx, sy: top * ry, sw: width * rx, sh: height * ry };
}
