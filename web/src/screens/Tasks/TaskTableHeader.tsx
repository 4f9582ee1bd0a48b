import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
import { TASK_COLUMN } from "../../components/taskColumns";

/** Column titles lined up with the cells of TaskListRow (project and time columns shown). */
export function TaskTableHeader() {
  const t = useT();
  return (
    <div className="flex items-center gap-3 px-2 pb-1 text-xs text-muted-foreground" data-testid="task-table-header">
      <span className={cn("shrink-0", TASK_COLUMN.toggle)} />
      <span className="min-w-0 flex-1 truncate">{t("table.taskName")}</span>
      <span className={cn("shrink-0 truncate", TASK_COLUMN.project)}>{t("table.project")}</span>
      <span className={cn("shrink-0 truncate", TASK_COLUMN.value)}>{t("table.value")}</span>
      <span className={cn("shrink-0 truncate text-right", TASK_COLUMN.score)}>{t("table.score")}</span>
      <span className={cn("shrink-0 truncate text-right", TASK_COLUMN.time)}>{t("table.createdAt")}</span>
      <span className={cn("shrink-0", TASK_COLUMN.actions)} />
    </div>
  );
}
