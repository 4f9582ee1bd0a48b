import type { Task } from "../../api/types";
import { TaskListRow } from "../../components/TaskListRow";
import { WindowedList } from "../../components/WindowedList";
import { formatDateTime } from "../../lib/dates";
import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
import { TASK_COLUMN } from "../../components/taskColumns";

const ignore = () => {};
const taskKey = (task: Task) => task.id;
// A read-only row is as tall as its value badge makes it: with the right
// guess the drawn rows keep the places they were first given, and the list
// is not laid out and drawn a second time as it opens.
const rowHeight = () => 37;

const doneRow = (task: Task) => (
  <TaskListRow
    task={task}
    canToggle={false}
    onToggle={ignore}
    onEdit={ignore}
    onDelete={ignore}
    showProject
    hideToggle
    hideActions
    timeText={formatDateTime(task.completedAt, "MM-dd HH:mm")}
  />
);

/** The period's done tasks, read-only, newest completion first. */
export function DoneTaskList({ tasks, week }: { tasks: readonly Task[]; week: boolean }) {
  const t = useT();
  return (
    <section className="space-y-2" data-testid="done-tasks">
      <h3 className="text-sm font-semibold">{t(week ? "analysis.records" : "analysis.completedList")}</h3>
      {tasks.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t(week ? "analysis.noRecordsWeek" : "analysis.noRecordsDay")}</p>
      ) : (
        <div className="rounded-lg border bg-card p-2">
          <div className="flex items-center gap-3 px-2 pb-1 text-xs text-muted-foreground">
            <span className="min-w-0 flex-1 truncate">{t("table.taskName")}</span>
            <span className={cn("shrink-0 truncate", TASK_COLUMN.project)}>{t("table.project")}</span>
            <span className={cn("shrink-0 truncate", TASK_COLUMN.value)}>{t("table.value")}</span>
            <span className={cn("shrink-0 truncate text-right", TASK_COLUMN.score)}>{t("table.score")}</span>
            <span className={cn("shrink-0 truncate text-right", TASK_COLUMN.time)}>{t("table.completedAt")}</span>
          </div>
          <WindowedList
            items={tasks}
            itemKey={taskKey}
            estimateSize={rowHeight}
            renderItem={doneRow}
            label={t(week ? "analysis.records" : "analysis.completedList")}
          />
        </div>
      )}
    </section>
  );
}
