import { useT } from "../../stores/localeStore";

/** Column titles lined up with the cells of TaskListRow (project and time columns shown). */
export function TaskTableHeader() {
  const t = useT();
  return (
    <div className="flex items-center gap-3 px-2 pb-1 text-xs text-muted-foreground" data-testid="task-table-header">
      <span className="w-5 shrink-0" />
      <span className="min-w-0 flex-1 truncate">{t("table.taskName")}</span>
      <span className="w-32 shrink-0 truncate">{t("table.project")}</span>
      <span className="w-16 shrink-0 truncate">{t("table.value")}</span>
      <span className="w-14 shrink-0 truncate text-right">{t("table.score")}</span>
      <span className="w-24 shrink-0 truncate text-right">{t("table.createdAt")}</span>
      <span className="w-16 shrink-0" />
    </div>
  );
}
