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
  it.each([
    ["", 1],
    ["   ", 1],
    ["abc", 1],
    ["0", 1],
    ["-5", 1],
    ["1", 1],
    ["45", 45],
  ])("score field %j sends %d", (text, score) => {
    expect(scoreFromField(text)).toBe(score);
  });

  it.each<[string, Partial<TaskFormFields>, ReturnType<typeof taskInputFromFields>]>([
    ["a blank name cannot be saved", { name: " \u3000 " }, null],
    ["no project cannot be saved", { projectId: "" }, null],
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
