import { describe, expect, it } from "vitest";
import { fitLabel } from "./chartLabels";

describe("fitLabel", () => {
  it.each([
    ["a short name stays", "Kelvarion", 200, "Kelvarion"],
    ["exactly fitting stays", "abcdefghij", 70, "abcdefghij"],
    ["a long name is cut with an ellipsis", "Reading notes and a long name", 96, "Reading note…"],
    ["Chinese counts wide", "读书笔记与很长的项目名称", 60, "读书笔记…"],
    ["an emoji is never split", "🚀🚀🚀🚀🚀🚀", 50, "🚀🚀🚀…"],
    ["no room leaves the ellipsis", "Kelvarion", 5, "…"],
  ])("%s", (_name, text, px, shown) => {
    expect(fitLabel(text, px)).toBe(shown);
  });
});
