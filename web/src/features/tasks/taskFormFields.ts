import type { Task, TaskInput, TaskValue } from "../../api/types";

export interface TaskFormFields {
  name: string;
  projectId: string;
  value: TaskValue;
  /** The score input's text, as typed. */
  score: string;
  description: string;
}

/** The fields a form opens with: the edited task's, else a fresh task in the default project. */
export function initialTaskFields(initial: Task | null | undefined, defaultProjectId: string): TaskFormFields {
  return {
    name: initial?.name ?? "",
    projectId: initial?.projectId ?? defaultProjectId,
    value: initial?.value ?? "normal",
    score: initial ? String(initial.score) : "1",
    description: initial?.description ?? "",
  };
}

/** An empty or unreadable score counts as 1, and nothing below 1 is sent. */
export function scoreFromField(text: string): number {
  const n = text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(n) ? Math.max(1, n) : 1;
}

export const canSaveTask = (f: TaskFormFields) => f.name.trim() !== "" && f.projectId !== "";

/** The input the form submits, or null while it cannot be saved. The description goes as typed. */
export function taskInputFromFields(f: TaskFormFields): TaskInput | null {
  if (!canSaveTask(f)) return null;
  return {
    name: f.name.trim(),
    projectId: f.projectId,
    value: f.value,
    score: scoreFromField(f.score),
    description: f.description,
  };
}
