import { useEffect, useState } from "react";
import type { Project, Task, TaskInput, TaskValue } from "../../api/types";
import { FormDialog } from "../../components/FormDialog";
import { TextAreaField, TextField } from "../../components/TextField";
import { LABEL_CLASS } from "../../components/formStyles";
import { Select } from "../../components/Select";
import { ProjectIcon } from "../../components/ProjectIcon";
import { TASK_VALUES, taskValueLook } from "../../components/taskValues";
import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
import { canSaveTask, initialTaskFields, scoreFromField, taskInputFromFields, type TaskFormFields } from "./taskFormFields";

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
  // Shown from a refused save until the score is changed.
  const [scoreInvalid, setScoreInvalid] = useState(false);

  useEffect(() => {
    if (!open) return;
    setFields(initialTaskFields(initial, defaultProjectId));
    setScoreInvalid(false);
  }, [open, initial, defaultProjectId]);

  const set = <K extends keyof TaskFormFields>(key: K, value: TaskFormFields[K]) =>
    setFields((f) => ({ ...f, [key]: value }));

  const submit = () => {
    if (scoreFromField(fields.score) === null) {
      setScoreInvalid(true);
      return;
    }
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
    <FormDialog
      open={open}
      title={title}
      testid="task-form"
      error={error}
      submitDisabled={!canSaveTask(fields)}
      onClose={onClose}
      onSubmit={submit}
    >
      <TextField
        id="task-form-name"
        label={t("taskForm.name")}
        name="name"
        placeholder={t("taskForm.namePlaceholder")}
        value={fields.name}
        onChange={(v) => set("name", v)}
      />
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
      <TextField
        id="task-form-score"
        label={t("taskForm.score")}
        name="score"
        inputMode="numeric"
        autoComplete="off"
        value={fields.score}
        error={scoreInvalid ? t("taskForm.scoreInvalid") : null}
        onChange={(v) => {
          set("score", v);
          setScoreInvalid(false);
        }}
      />
      <TextAreaField
        id="task-form-description"
        label={t("taskForm.description")}
        name="description"
        rows={5}
        placeholder={t("taskForm.descriptionPlaceholder")}
        value={fields.description}
        onChange={(v) => set("description", v)}
      />
    </FormDialog>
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
