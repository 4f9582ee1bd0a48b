// The preview's stand-in for the shell (preview/fake-bridge.js) answers this
// same page interface over the shell's own document transport.
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { documentTransport } from "./documentTransport";
import { createPageInterface } from "./pageInterface";
import previewBridge from "../../preview/fake-bridge.js?raw";

const page = createPageInterface(documentTransport());

beforeAll(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  new Function(previewBridge)();
});

// As the bundle installs it in the preview (the test set-up removes it after each test).
beforeEach(() => {
  window.__KELVARION__ = page;
});

describe("the preview's stand-in", () => {
  it("answers calls with its values and its refusals", async () => {
    expect(await page.invoke("get_update_capability", {})).toBe("full");
    const projects = (await page.invoke("list_projects", { includeArchived: false })) as { id: string }[];
    expect(projects.map((p) => p.id)).toEqual(["p1", "p0", "p2"]);
    await expect(page.invoke("analyze_project", { id: "p1" })).rejects.toBe("ai.no_api_key");
    await expect(page.invoke("no_such_command", {})).rejects.toBe("preview: no reply for no_such_command");
  });

  it("delivers the events it is asked to emit to the page's listeners until they unlisten", async () => {
    const seen: unknown[] = [];
    const stop = page.listen("achievements://unlocked", (p) => seen.push(p));
    await stop.ready;
    const preview = (window as unknown as { kelvarionPreview: { emit(e: string, p: unknown): void } }).kelvarionPreview;
    preview.emit("achievements://unlocked", [1]);
    await stop();
    preview.emit("achievements://unlocked", [2]);
    expect(seen).toEqual([[1]]);
  });
});
