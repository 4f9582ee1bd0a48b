import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { fail, installFakeBridge } from "../../test/fakeBridge";
import { IconCropDialog } from "./IconCropDialog";

const settle = () => act(async () => {});

// jsdom has no pointer events; a mouse event with a pointer id carries what the dialog reads.
if (typeof window.PointerEvent === "undefined") {
  class PointerEventStandIn extends MouseEvent {
    pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 0;
    }
  }
  window.PointerEvent = PointerEventStandIn as unknown as typeof PointerEvent;
}
const preview = { dataUrl: "data:image/png;base64,AAAA", width: 2000, height: 1000, previewWidth: 1000, previewHeight: 500 };

async function openDialog(replies: Record<string, unknown>) {
  const fake = installFakeBridge(replies);
  const onConfirm = vi.fn();
  const view = render(<IconCropDialog open onClose={() => {}} onConfirm={onConfirm} />);
  return { fake, onConfirm, view };
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("IconCropDialog", () => {
  it("crops what the viewport shows, in source pixels, after a drag", async () => {
    const { fake, onConfirm } = await openDialog({
      pick_project_icon: "/home/me/wide.png",
      load_project_icon_preview: preview,
      crop_project_icon: "data:image/png;base64,CROP",
    });
    expect(button("OK").disabled).toBe(true);
    fireEvent.click(button("Choose image"));
    await settle();
    expect(screen.getByTestId("zoom-percent").textContent).toBe("100%");
    const viewport = screen.getByTestId("crop-viewport");
    fireEvent.pointerDown(viewport, { clientX: 10, clientY: 10, pointerId: 1 });
    fireEvent.pointerMove(viewport, { clientX: 110, clientY: 60, pointerId: 1 });
    fireEvent.pointerUp(viewport, { pointerId: 1 });
    fireEvent.pointerMove(viewport, { clientX: 400, clientY: 60, pointerId: 1 });
    // Drawn at 512 × 256, its centre moved 100 px right (y is held at 0).
    expect(viewport.style.backgroundSize).toBe("512px 256px");
    expect(viewport.style.backgroundPosition).toBe("-28px 0px");
    fireEvent.click(button("OK"));
    await settle();
    expect(fake.calls.map((c) => c.name)).toEqual(["pick_project_icon", "load_project_icon_preview", "crop_project_icon"]);
    expect(fake.calls[1].args).toEqual({ path: "/home/me/wide.png" });
    expect(fake.calls[2].args).toEqual({ path: "/home/me/wide.png", input: { sx: 109.375, sy: 0, sw: 1000, sh: 1000 } });
    expect(onConfirm).toHaveBeenCalledWith("data:image/png;base64,CROP");
    expect(button("Choose another")).toBeTruthy();
  });

  it("the slider is held in range and reset returns to 100%", async () => {
    await openDialog({ pick_project_icon: "/a.png", load_project_icon_preview: preview });
    fireEvent.click(button("Choose image"));
    await settle();
    fireEvent.change(screen.getByRole("slider"), { target: { value: "4" } });
    expect(screen.getByTestId("zoom-percent").textContent).toBe("400%");
    fireEvent.click(button("Reset"));
    expect(screen.getByTestId("zoom-percent").textContent).toBe("100%");
  });

  it("cancelling the file picker leaves the dialog as it was", async () => {
    const { fake } = await openDialog({ pick_project_icon: null });
    fireEvent.click(button("Choose image"));
    await settle();
    expect(fake.namesCalled()).toEqual(["pick_project_icon"]);
    expect(screen.getByText(/Pick an image/)).toBeTruthy();
    expect(button("OK").disabled).toBe(true);
  });

  it.each([
    ["the preview", { pick_project_icon: "/x.gif", load_project_icon_preview: fail("读取图片失败: unsupported format") }, "读取图片失败: unsupported format"],
    ["the crop", { pick_project_icon: "/x.png", load_project_icon_preview: preview, crop_project_icon: fail("裁剪区域无效") }, "裁剪区域无效"],
  ])("a failure of %s shows its text inside the open dialog", async (_name, replies, text) => {
    const { onConfirm } = await openDialog(replies);
    fireEvent.click(button("Choose image"));
    await settle();
    if (!button("OK").disabled) {
      fireEvent.click(button("OK"));
      await settle();
    }
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("reopening starts afresh", async () => {
    const { view } = await openDialog({ pick_project_icon: "/a.png", load_project_icon_preview: preview });
    fireEvent.click(button("Choose image"));
    await settle();
    view.rerender(<IconCropDialog open={false} onClose={() => {}} onConfirm={() => {}} />);
    view.rerender(<IconCropDialog open onClose={() => {}} onConfirm={() => {}} />);
    expect(button("Choose image")).toBeTruthy();
    expect(screen.queryByRole("slider")).toBeNull();
  });
});
