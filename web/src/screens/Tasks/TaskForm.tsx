import { useEffect, useState, type FormEvent } from "react";
import type { Project, Task, TaskInput, TaskValue } from "../../api/types";
import { Modal } from "../../components/Modal";
import { Button } from "../../components/Button";
import { Select } from "../../components/Select";
import { ProjectIcon } from "../../components/ProjectIcon";
import { TASK_VALUES, taskValueLook } from "../../components/taskValues";
import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
import { canSaveTask, initialTaskFields, taskInputFromFields, type TaskFormFields } from "./taskFormFields";
import { FORM_ERROR_CLASS, FORM_FIELDS_CLASS, INPUT_CLASS, LABEL_CLASS, TEXTAREA_CLASS } from "./formStyles";

export interface TaskFormProps {
  open: boolean;
  title: string;
  projects: readonly Project[];
  initial: Task | null;
  defaultProjectId: string;
  error: string | null;
  onClose: () => void;
  onSubmit: (input: TaskInput) => void;
}

/** Add or edit one task. It never closes itself: the caller does on success. */
export function TaskForm({ open, title, projects, initial, defaultProjectId, error, onClose, onSubmit }: TaskFormProps) {
  const t = useT();
  const [fields, setFields] = useState<TaskFormFields>(() => initialTaskFields(initial, defaultProjectId));

  useEffect(() => {
    if (open) setFields(initialTaskFields(initial, defaultProjectId));
  }, [open, initial, defaultProjectId]);

  const set = <K extends keyof TaskFormFields>(key: K, value: TaskFormFields[K]) =>
    setFields((f) => ({ ...f, [key]: value }));

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const input = taskInputFromFields(fields);
    if (input) onSubmit(input);
  };

  const options = projects.map((p) => ({
    value: p.id,
    label: (
      <>
        <ProjectIcon icon={p.icon} size={4} />
        <span className="truncate">{p.name}</span>
      </>
    ),
  }));

  return (
    <Modal open={open} onClose={onClose} title={title} className="max-w-lg">
      <form onSubmit={submit} className="space-y-4" data-testid="task-form">
        <div className={FORM_FIELDS_CLASS}>
          <div>
            <label className={LABEL_CLASS} htmlFor="task-form-name">
              {t("taskForm.name")}
            </label>
            <input
              id="task-form-name"
              name="name"
              autoFocus
              className={INPUT_CLASS}
              placeholder={t("taskForm.namePlaceholder")}
              value={fields.name}
              onChange={(e) => set("name", e.target.value)}
            />
          </div>
          <div>
            <span className={LABEL_CLASS}>{t("taskForm.project")}</span>
            <Select
              value={fields.projectId}
              options={options}
              onChange={(id) => set("projectId", id)}
              placeholder={t("taskForm.projectPlaceholder")}
            />
          </div>
          <div>
            <span className={LABEL_CLASS}>{t("taskForm.value")}</span>
            <div className="grid grid-cols-3 gap-2">
              {TASK_VALUES.map((v) => (
                <ValueChoice key={v} value={v} chosen={fields.value === v} onChoose={() => set("value", v)} />
              ))}
            </div>
          </div>
          <div>
            <label className={LABEL_CLASS} htmlFor="task-form-score">
              {t("taskForm.score")}
            </label>
            <input
              id="task-form-score"
              name="score"
              type="number"
              min={1}
              step={1}
              className={INPUT_CLASS}
              value={fields.score}
              onChange={(e) => set("score", e.target.value)}
            />
          </div>
          <div>
            <label className={LABEL_CLASS} htmlFor="task-form-description">
              {t("taskForm.description")}
            </label>
            <textarea
              id="task-form-description"
              name="description"
              rows={5}
              className={TEXTAREA_CLASS}
              placeholder={t("taskForm.descriptionPlaceholder")}
              value={fields.description}
              onChange={(e) => set("description", e.target.value)}
            />
          </div>
        </div>
        {error && (
          <p className={FORM_ERROR_CLASS} role="alert">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="submit" disabled={!canSaveTask(fields)}>
            {t("common.save")}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

function ValueChoice({ value, chosen, onChoose }: { value: TaskValue; chosen: boolean; onChoose: () => void }) {
  const t = useT();
  const Icon = taskValueLook(value).icon;
  return (
    <button
      type="button"
      onClick={onChoose}
      aria-pressed={chosen}
      data-value={value}
      className={cn(
        "flex items-center justify-center gap-1.5 rounded-md border px-2 py-2 text-sm transition-colors",
        chosen ? "border-primary bg-primary/10 font-medium text-foreground" : "text-muted-foreground hover:bg-accent",
      )}
    >
      <Icon className="size-4" />
      {t("value." + value)}
    </button>
  );
}
