import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { useLocaleStore } from "../../stores/localeStore";
import { makeTranslator, type Locale } from "../../i18n/translate";
import { makeProject } from "../../test/records";
import { TaskForm } from "./TaskForm";

function mount(locale: Locale = "en") {
  useLocaleStore.setState({ locale, t: makeTranslator(locale) });
  const onSubmit = vi.fn();
  render(
    <TaskForm
      open
      title="Add"
      projects={[makeProject()]}
      initial={null}
      defaultProjectId="p1"
      error={null}
      onClose={() => {}}
      onSubmit={onSubmit}
    />,
  );
  const form = screen.getByTestId("task-form") as HTMLFormElement;
  fireEvent.change(within(form).getByRole("textbox", { name: locale === "en" ? "Task name" : "任务名称" }), {
    target: { value: "Write" },
  });
  return { form, onSubmit };
}

const scoreField = (form: HTMLElement) => within(form).getByLabelText(/Task score|任务分数/) as HTMLInputElement;

beforeEach(() => {
  useLocaleStore.setState({ locale: "en", t: makeTranslator("en") });
});

describe("TaskForm score", () => {
  it.each([["0"], ["-3"], ["1.5"], ["ten"]])(
    "%j is refused by the form itself with its message, and nothing is sent",
    (typed) => {
      const { form, onSubmit } = mount();
      expect(form.noValidate).toBe(true);
      fireEvent.change(scoreField(form), { target: { value: typed } });
      fireEvent.submit(form);
      expect(onSubmit).not.toHaveBeenCalled();
      expect(within(form).getByRole("alert").textContent).toBe("Enter a whole number of at least 1.");
      expect(scoreField(form).getAttribute("aria-invalid")).toBe("true");
    },
  );

  it("says so in Chinese on a Chinese page, and the message goes once the score is changed", () => {
    const { form, onSubmit } = mount("zh-CN");
    fireEvent.change(scoreField(form), { target: { value: "0" } });
    fireEvent.submit(form);
    expect(within(form).getByRole("alert").textContent).toBe("请输入不小于 1 的整数。");
    fireEvent.change(scoreField(form), { target: { value: "25" } });
    expect(within(form).queryByRole("alert")).toBeNull();
    fireEvent.submit(form);
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ score: 25 }));
  });

  it("is a text field the browser does not judge", () => {
    const { form } = mount();
    const field = scoreField(form);
    expect([field.type, field.min, field.step]).toEqual(["text", "", ""]);
  });
});
