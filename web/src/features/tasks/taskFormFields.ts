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

/**
 * The score typed: an empty field counts as 1; null when the text is not a
 * whole number of at least 1. Full-width digits, as a Chinese input method
 * types them, count as digits.
 */
export function scoreFromField(text: string): number | null {
  const plain = text.normalize("NFKC").trim();
  if (plain === "") return 1;
  if (!/^\d+(\.0*)?$/.test(plain)) return null;
  const n = Number(plain);
  return n >= 1 && Number.isSafeInteger(n) ? n : null;
}

export const canSaveTask = (f: TaskFormFields) => f.name.trim() !== "" && f.projectId !== "";

/** The input the form submits, or null while it cannot be saved. The description goes as typed. */
export function taskInputFromFields(f: TaskFormFields): TaskInput | null {
  const score = scoreFromField(f.score);
  if (!canSaveTask(f) || score === null) return null;
  return {
    name: f.name.trim(),
    projectId: f.projectId,
    value: f.value,
    score,
    description: f.description,
  };
}
