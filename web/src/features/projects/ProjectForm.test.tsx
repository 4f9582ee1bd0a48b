import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { installFakeBridge } from "../../test/fakeBridge";
import { ProjectForm } from "./ProjectForm";
import { PROJECT_ICON_PRESETS } from "./projectIconPresets";
import { makeProject } from "../../test/records";

const settle = () => act(async () => {});
const pressed = () => screen.getAllByRole("button").filter((b) => b.getAttribute("aria-pressed") === "true");

describe("PROJECT_ICON_PRESETS", () => {
  it("holds 24 distinct icons, three with the variation selector", () => {
    expect(PROJECT_ICON_PRESETS).toHaveLength(24);
    expect(new Set(PROJECT_ICON_PRESETS).size).toBe(24);
    expect(PROJECT_ICON_PRESETS.filter((p) => p.endsWith("\uFE0F"))).toEqual(["✍️", "🛠️", "❤️"]);
    expect(PROJECT_ICON_PRESETS[0]).toBe("📁");
  });
});

describe("ProjectForm", () => {
  it("a new project starts on the folder and submits the trimmed name and the description as typed", () => {
    const onSubmit = vi.fn();
    render(<ProjectForm open title="New project" initial={null} error={null} onClose={() => {}} onSubmit={onSubmit} />);
    expect(pressed().map((b) => b.textContent)).toEqual(["📁"]);
    const save = screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Project name"), { target: { value: "  Website  " } });
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: " notes " } });
    fireEvent.click(screen.getByRole("button", { name: "🛠️" }));
    fireEvent.click(save);
    expect(onSubmit).toHaveBeenCalledWith({ name: "Website", icon: "🛠️", description: " notes " });
  });

  it("an image icon opens as the custom image, and a preset replaces it", () => {
    const onSubmit = vi.fn();
    const icon = "data:image/png;base64,ICON";
    render(
      <ProjectForm open title="Edit" initial={makeProject({ name: "Pic", icon })} error="项目名称不能为空" onClose={() => {}} onSubmit={onSubmit} />,
    );
    expect(pressed()).toHaveLength(0);
    const current = screen.getByTestId("current-icon");
    expect(current.textContent).toContain("Custom image");
    expect(current.querySelector("img")?.getAttribute("src")).toBe(icon);
    expect(screen.getByRole("alert").textContent).toBe("项目名称不能为空");
    fireEvent.click(screen.getByRole("button", { name: "🚀" }));
    expect(screen.getByTestId("current-icon").textContent).toBe("🚀");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSubmit).toHaveBeenCalledWith({ name: "Pic", icon: "🚀", description: "" });
  });

  it("a cropped image becomes the icon and the crop dialog closes", async () => {
    installFakeBridge({
      pick_project_icon: "/a.png",
      load_project_icon_preview: { dataUrl: "data:image/png;base64,P", width: 10, height: 10, previewWidth: 512, previewHeight: 512 },
      crop_project_icon: "data:image/png;base64,CROPPED",
    });
    const onSubmit = vi.fn();
    render(<ProjectForm open title="New" initial={makeProject({ icon: "💼" })} error={null} onClose={() => {}} onSubmit={onSubmit} />);
    fireEvent.click(screen.getByTestId("upload-custom-icon"));
    const crop = screen.getAllByRole("dialog", { hidden: true })[1];
    fireEvent.click(within(crop).getByRole("button", { name: "Choose image" }));
    await settle();
    fireEvent.click(within(crop).getByRole("button", { name: "OK" }));
    await settle();
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSubmit).toHaveBeenCalledWith({ name: "Project", icon: "data:image/png;base64,CROPPED", description: "" });
  });
});
