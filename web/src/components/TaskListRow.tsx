import { memo, useState } from "react";
import { Check, Pencil, Trash2 } from "lucide-react";
import type { Task } from "../api/types";
import { formatScore } from "../lib/format";
import { cn } from "../lib/cn";
import { useT } from "../stores/localeStore";
import { ProjectIcon } from "./ProjectIcon";
import { ValueBadge } from "./ValueBadge";
import { taskValueLook } from "./taskValues";
import { TASK_COLUMN } from "./taskColumns";

export interface TaskListRowProps {
  task: Task;
  canToggle: boolean;
  // Each handler receives the row's task, so one stable handler serves every
  // row of a list and a row draws again only when its own task changes.
  onToggle: (task: Task) => void;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
  showProject?: boolean;
  timeText?: string;
  hideToggle?: boolean;
  hideActions?: boolean;
}

export const TaskListRow = memo(function TaskListRow({
  task,
  canToggle,
  onToggle,
  onEdit,
  onDelete,
  showProject = false,
  timeText,
  hideToggle = false,
  hideActions = false,
}: TaskListRowProps) {
  const t = useT();
  const done = task.status === "done";
  const toggleLabel = done ? t("row.undoDone") : t("row.markDone");
  // The edit and delete buttons show only while the row is hovered or one of
  // them holds the focus, so their icons are drawn from the row's first hover
  // or focus on: a list being scrolled brings each row in with two icons
  // fewer. The buttons keep their size without them, so the row is as tall.
  // A list may hand this row another task as it scrolls, so the hover is
  // kept with the task it was for.
  const [actionsShownFor, setActionsShownFor] = useState<string | null>(null);
  const actionsShown = actionsShownFor === task.id;
  const showActions = hideActions || actionsShown ? undefined : () => setActionsShownFor(task.id);
  return (
    <div
      className="group flex items-center gap-3 rounded-md px-2 py-2 text-sm hover:bg-accent/60"
      onMouseEnter={showActions}
      onFocus={showActions}
    >
      {!hideToggle && (
        <button
          type="button"
          onClick={() => onToggle(task)}
          disabled={!canToggle}
          title={toggleLabel}
          aria-label={toggleLabel}
          className={cn(
            "flex size-5 shrink-0 items-center justify-center rounded-sm border disabled:cursor-default disabled:opacity-40",
            done ? "border-primary bg-primary text-primary-foreground" : "border-input bg-background",
          )}
        >
          {done && <Check className="size-3.5" strokeWidth={3} />}
        </button>
      )}
      <span className={cn("min-w-0 flex-1 truncate", done && "text-muted-foreground line-through")}>{task.name}</span>
      {showProject && (
        <span className={cn("flex shrink-0 items-center gap-1.5 truncate text-muted-foreground", TASK_COLUMN.project)}>
          <ProjectIcon icon={task.projectIcon ?? "📁"} size={4} />
          <span className="truncate">{task.projectName ?? t("common.unknownProject")}</span>
        </span>
      )}
      <span className={cn("shrink-0", TASK_COLUMN.value)}>
        <ValueBadge value={task.value} />
      </span>
      <span className={cn("shrink-0 text-right font-semibold tabular-nums", TASK_COLUMN.score, taskValueLook(task.value).score)}>
        {formatScore(task.actualScore)}
      </span>
      {timeText !== undefined && (
        <span className={cn("shrink-0 text-right text-xs text-muted-foreground tabular-nums", TASK_COLUMN.time)}>{timeText}</span>
      )}
      {!hideActions && (
        <span className={cn("flex shrink-0 justify-end gap-1 opacity-0 transition-opacity group-hover:opacity-100 focus-within:opacity-100", TASK_COLUMN.actions)}>
          <button
            type="button"
            onClick={() => onEdit(task)}
            title={t("common.edit")}
            aria-label={t("common.edit")}
            className="size-5.5 rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-foreground"
          >
            {actionsShown && <Pencil className="size-3.5" />}
          </button>
          <button
            type="button"
            onClick={() => onDelete(task)}
            title={t("common.delete")}
            aria-label={t("common.delete")}
            className="size-5.5 rounded-md p-1 text-muted-foreground hover:bg-destructive/10 hover:text-destructive"
          >
            {actionsShown && <Trash2 className="size-3.5" />}
          </button>
        </span>
      )}
    </div>
  );
});
