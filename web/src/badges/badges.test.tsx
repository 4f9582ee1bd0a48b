import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { badgeProblems, badgeVariant } from "../../scripts/badges/recolor.mjs";
import { zhCN } from "../i18n/zh-CN";
import { en } from "../i18n/en";
import { badgeImage, type BadgeVariant } from "./badgeImages";
import { AchievementBadge } from "./AchievementBadge";

// The fixed colours of the badge set: unlocked, locked-light, locked-dark.
const GREYS: Array<[string, string, string]> = [
  ["233E42", "74797A", "A1A8AA"],
  ["347D77", "A2A8A9", "4D5456"],
  ["83BDA9", "C5C9C9", "535B5E"],
  ["C6E2CF", "DADDDC", "5E6567"],
  ["DC704F", "A7AAAC", "667074"],
  ["E4B15E", "C6C8C6", "53595B"],
  ["F3AC83", "D0D1CE", "596164"],
  ["FFF1CD", "F4F3EF", "3A4144"],
];

const IDS = Object.keys(en)
  .map((k) => /^achievements\.sys\.(\w+)\.name$/.exec(k)?.[1])
  .filter((id): id is string => !!id);

const sample = (colours: string[]) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96" role="img"><title>样例</title>` +
  `<g fill="none" stroke="#${colours[0]}" stroke-width="3">` +
  colours.slice(1).map((c, i) => `<circle cx="${i * 10}" cy="8" r="4" fill="#${c.toLowerCase()}"/>`).join("") +
  `</g></svg>`;

const colours = (svg: string) => [...svg.matchAll(/#([0-9A-Fa-f]{6})/g)].map((m) => m[1]);
const decode = (url: string) => decodeURIComponent(url.replace(/^data:image\/svg\+xml,/, ""));

describe("grey mapping", () => {
  const source = sample(GREYS.map((g) => g[0]));

  it.each([
    ["locked-light", 1],
    ["locked-dark", 2],
  ] as const)("%s replaces every palette colour by its grey", (variant, column) => {
    const locked = badgeVariant(source, variant);
    expect(colours(locked)).toEqual(GREYS.map((g) => g[column]));
    expect(locked).toContain("<title>样例 · 未解锁</title>");
  });

  it("leaves the unlocked drawing untouched", () => {
    expect(badgeVariant(source, "unlocked")).toBe(source);
  });

  it("refuses a colour outside the palette rather than leave it coloured", () => {
    const stray = sample(["233E42", "FF0000"]);
    expect(() => badgeVariant(stray, "locked-dark")).toThrow(/#ff0000/i);
    expect(badgeProblems(stray)).toEqual(["colour #ff0000 is not in the palette"]);
    expect(badgeProblems(sample(["233E42"]).replace('fill="none"', 'fill="red"'))).toContain("named colours are not allowed");
    expect(badgeProblems(sample(["233E42"]).replace("<title>样例</title>", ""))).toContain("the title must be the first element");
  });
});

describe("badge set", () => {
  it("has three images for each of the 27 achievements, titled by the Chinese name", () => {
    expect(IDS).toHaveLength(27);
    for (const id of IDS) {
      const name = zhCN[`achievements.sys.${id}.name`];
      const titles: Record<BadgeVariant, string> = {
        unlocked: name,
        "locked-light": `${name} · 未解锁`,
        "locked-dark": `${name} · 未解锁`,
      };
      for (const variant of ["unlocked", "locked-light", "locked-dark"] as const) {
        const url = badgeImage(variant, id);
        expect(url, `${variant}/${id}`).toMatch(/^data:image\/svg\+xml,/);
        const svg = decode(url!);
        expect(svg).toMatch(/^<svg [^>]*viewBox='0 0 96 96'[^>]*><title>/);
        expect(svg).toContain(`<title>${titles[variant]}</title>`);
        expect(svg).toContain("<g fill='none' stroke='#");
      }
      const grey = new Set(GREYS.map((g) => g[1]));
      expect(colours(decode(badgeImage("locked-light", id)!)).every((c) => grey.has(c)), id).toBe(true);
    }
  });

  it("has no image for an unknown id", () => {
    expect(badgeImage("unlocked", "no_such")).toBeUndefined();
    expect(badgeImage("unlocked", "toString")).toBeUndefined();
  });
});

describe("AchievementBadge", () => {
  it("draws the coloured image when unlocked", () => {
    const { container } = render(<AchievementBadge id="first_task" unlocked />);
    const imgs = container.querySelectorAll("img");
    expect(imgs).toHaveLength(1);
    expect(imgs[0].getAttribute("src")).toBe(badgeImage("unlocked", "first_task"));
    expect(imgs[0].getAttribute("alt")).toBe("");
    expect(imgs[0].style.width).toBe("48px");
  });

  it("carries both greys when locked, each shown in its colour mode only", () => {
    const { container } = render(<AchievementBadge id="streak_5" unlocked={false} size={64} />);
    const [light, dark] = Array.from(container.querySelectorAll("img"));
    expect(light.getAttribute("src")).toBe(badgeImage("locked-light", "streak_5"));
    expect(light.className).toContain("dark:hidden");
    expect(dark.getAttribute("src")).toBe(badgeImage("locked-dark", "streak_5"));
    expect(dark.className).toMatch(/(^| )hidden .*dark:block/);
    expect(dark.style.height).toBe("64px");
  });

  it.each([
    ["🎯", "🎯"],
    [undefined, "🏆"],
    ["", "🏆"],
  ])("falls back to the text %j for an id without images", (fallback, shown) => {
    const { container } = render(<AchievementBadge id="no_such" unlocked={false} fallback={fallback} />);
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toBe(shown);
  });
});
