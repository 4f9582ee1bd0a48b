import { describe, expect, it } from "vitest";
import { initialTaskFields, scoreFromField, taskInputFromFields, type TaskFormFields } from "./taskFormFields";
import { makeTask } from "../../test/records";

const fields = (over: Partial<TaskFormFields> = {}): TaskFormFields => ({
  name: "Write",
  projectId: "p1",
  value: "normal",
  score: "1",
  description: "",
  ...over,
});

describe("task form fields", () => {
  it.each<[string, number | null]>([
    ["", 1],
    ["   ", 1],
    ["1", 1],
    [" 45 ", 45],
    ["45.0", 45],
    ["４５", 45],
    ["abc", null],
    ["0", null],
    ["-5", null],
    ["1.5", null],
    ["1e2", null],
    ["12abc", null],
    ["99999999999999999999", null],
  ])("score field %j reads as %s", (text, score) => {
    expect(scoreFromField(text)).toBe(score);
  });

  it.each<[string, Partial<TaskFormFields>, ReturnType<typeof taskInputFromFields>]>([
    ["a blank name cannot be saved", { name: " \u3000 " }, null],
    ["no project cannot be saved", { projectId: "" }, null],
    ["a fractional score cannot be saved", { score: "2.5" }, null],
    [
      "the name is trimmed, the description kept as typed",
      { name: "  Write  ", description: "  notes  ", value: "critical", score: "" },
      { name: "Write", projectId: "p1", value: "critical", score: 1, description: "  notes  " },
    ],
  ])("%s", (_name, over, input) => {
    expect(taskInputFromFields(fields(over))).toEqual(input);
  });

  it("opens with the edited task's fields, else a fresh task in the default project", () => {
    const task = makeTask({ name: "Edit me", projectId: "p9", value: "important", score: 25, description: null });
    expect(initialTaskFields(task, "p1")).toEqual({
      name: "Edit me",
      projectId: "p9",
      value: "important",
      score: "25",
      description: "",
    });
    expect(initialTaskFields(null, "p1")).toEqual(fields({ name: "" }));
  });
});
