import { describe, expect, it } from "vitest";
import { clampOffset, clampZoom, cropRect, displayedSize, zoomPercent } from "./cropGeometry";
import type { ProjectIconImage } from "../../api/types";

const image = (width: number, height: number, previewWidth: number, previewHeight: number): ProjectIconImage => ({
  dataUrl: "data:image/png;base64,",
  width,
  height,
  previewWidth,
  previewHeight,
});

describe("crop geometry", () => {
  it("a 1000 × 500 preview starts drawn at 512 × 256 and pans sideways only", () => {
    const { dw, dh } = displayedSize(1000, 500, 1);
    expect([dw, dh]).toEqual([512, 256]);
    expect(clampOffset({ x: 500, y: 40 }, dw, dh)).toEqual({ x: 128, y: 0 });
    expect(clampOffset({ x: -500, y: -40 }, dw, dh)).toEqual({ x: -128, y: 0 });
  });

  it.each([
    ["centre square", image(1000, 500, 1000, 500), 1, { x: 0, y: 0 }, { sx: 250, sy: 0, sw: 500, sh: 500 }],
    ["dragged 100 px right", image(1000, 500, 1000, 500), 1, { x: 100, y: 0 }, { sx: 54.6875, sy: 0, sw: 500, sh: 500 }],
    ["source twice the preview", image(2000, 1000, 1000, 500), 1, { x: 0, y: 0 }, { sx: 500, sy: 0, sw: 1000, sh: 1000 }],
    ["source twice, dragged", image(2000, 1000, 1000, 500), 1, { x: 100, y: 0 }, { sx: 109.375, sy: 0, sw: 1000, sh: 1000 }],
    ["zoom 2 on a square", image(512, 512, 512, 512), 2, { x: 0, y: 0 }, { sx: 128, sy: 128, sw: 256, sh: 256 }],
    ["zoom 2 pushed to the corner", image(512, 512, 512, 512), 2, { x: 256, y: 256 }, { sx: 0, sy: 0, sw: 256, sh: 256 }],
  ])("%s", (_name, preview, zoom, offset, rect) => {
    expect(cropRect(preview, zoom, offset)).toEqual(rect);
  });

  it.each([
    [1, 1, "100%"],
    [4, 4, "400%"],
    [1.05, 1.05, "105%"],
    [9, 4, "400%"],
    [0.2, 1, "100%"],
    [Number.NaN, 1, "100%"],
  ])("zoom %d is held at %d and reads %s", (value, zoom, text) => {
    expect(clampZoom(value)).toBe(zoom);
    expect(zoomPercent(clampZoom(value))).toBe(text);
  });
});
