import { useMemo, useState } from "react";
import { Link, useParams } from "react-router-dom";
import { ChevronLeft, Plus } from "lucide-react";
import type { DoneGroup, Task } from "../../api/types";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { TaskListRow } from "../../components/TaskListRow";
import { WindowedList } from "../../components/WindowedList";
import { useStableCallback } from "../../lib/useStableCallback";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { TaskForm } from "../../features/tasks/TaskForm";
import { BANNER_CLASS } from "../../components/formStyles";
import { ProjectForm } from "../../features/projects/ProjectForm";
import { LaunchDateDialog } from "../../features/projects/LaunchDateDialog";
import { DetailHeader } from "./DetailHeader";
import { ReviewSection } from "./ReviewSection";
import { useProjectDetail, type LaunchMode } from "./useProjectDetail";

/** The one dialog open over the screen, if any. */
type Dialog =
  | { kind: "task"; editing: Task | null }
  | { kind: "project" }
  | { kind: "launch"; mode: LaunchMode }
  | { kind: "deleteTask"; task: Task }
  | { kind: "archive" }
  | { kind: "deleteProject" };

/** The timeline as one list: each day's line, then that day's tasks. */
type TimelineItem = { kind: "day"; group: DoneGroup; first: boolean } | { kind: "task"; task: Task };

function timelineItems(groups: readonly DoneGroup[]): TimelineItem[] {
  const items: TimelineItem[] = [];
  groups.forEach((group, i) => {
    items.push({ kind: "day", group, first: i === 0 });
    for (const task of group.tasks) items.push({ kind: "task", task });
  });
  return items;
}

const taskKey = (task: Task) => task.id;
const timelineKey = (item: TimelineItem) => (item.kind === "day" ? `day:${item.group.date}` : item.task.id);
// Every drawn item is measured; these are first guesses. A day's line after
// the first carries the 1 rem gap that sets the days apart.
const ROW_HEIGHT = 36;
const rowSize = () => ROW_HEIGHT;
const timelineSize = (item: TimelineItem) => (item.kind === "task" ? ROW_HEIGHT : item.first ? 20 : 36);

export function ProjectDetailPage() {
  const t = useT();
  const { id = "" } = useParams();
  if (!id) return <p className="mx-auto w-full max-w-3xl p-8 text-sm text-muted-foreground">{t("common.loading")}</p>;
  return <ProjectDetailScreen key={id} id={id} />;
}

/** One project's screen; a new id mounts a fresh one, so nothing of another project lingers. */
function ProjectDetailScreen({ id }: { id: string }) {
  const t = useT();
  const state = useProjectDetail(id);
  const { detail, error } = state;
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const close = () => setDialog(null);
  const openForm = (form: Extract<Dialog, { kind: "task" | "project" }>) => {
    state.formOpened();
    setDialog(form);
  };
  const timeline = useMemo(() => timelineItems(detail?.doneGroups ?? []), [detail?.doneGroups]);

  // The rows' handlers keep their identity, so a redraw of the screen does not
  // draw every memoised row again.
  const editable = detail?.project.status !== "archived";
  const markDone = useStableCallback((task: Task) => state.toggleTask(task, true));
  const undoDone = useStableCallback((task: Task) => state.toggleTask(task, false));
  const editTask = useStableCallback((task: Task) => openForm({ kind: "task", editing: task }));
  const deleteTask = useStableCallback((task: Task) => setDialog({ kind: "deleteTask", task }));

  if (!detail) {
    return <p className="mx-auto w-full max-w-3xl p-8 text-sm break-words text-muted-foreground">{error ?? t("common.loading")}</p>;
  }

  const { project } = detail;
  const taskDialog = dialog?.kind === "task" ? dialog : null;
  const launchDialog = dialog?.kind === "launch" ? dialog : null;
  const deletingTask = dialog?.kind === "deleteTask" ? dialog.task : null;

  const pendingRow = (task: Task) => (
    <TaskListRow task={task} canToggle={editable} onToggle={markDone} onEdit={editTask} onDelete={deleteTask} />
  );
  const timelineEntry = (item: TimelineItem) =>
    item.kind === "task" ? (
      <TaskListRow task={item.task} canToggle={editable} onToggle={undoDone} onEdit={editTask} onDelete={deleteTask} />
    ) : (
      <div data-testid="done-group" className={item.first ? undefined : "pt-4"}>
        <p className="mb-1 px-2 text-xs text-muted-foreground">
          <span className="font-medium">{item.group.date}</span>
          {" · "}
          {t("detail.groupMeta", { count: item.group.tasks.length, score: formatScore(item.group.score) })}
        </p>
      </div>
    );

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6 p-8">
      <Link to="/projects" className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
        <ChevronLeft className="size-4" />
        {t("detail.back")}
      </Link>

      <DetailHeader
        project={project}
        onToggleCore={state.toggleCore}
        onEdit={() => openForm({ kind: "project" })}
        onLaunchButton={() => (project.status === "live" ? state.unlaunch() : setDialog({ kind: "launch", mode: "launch" }))}
        onEditLaunchDate={() => setDialog({ kind: "launch", mode: "edit" })}
        onArchive={() => setDialog({ kind: "archive" })}
        onReactivate={state.reactivate}
        onDelete={() => setDialog({ kind: "deleteProject" })}
      />

      {error && (
        <div className={BANNER_CLASS} role="alert" data-testid="detail-error">
          {error}
        </div>
      )}

      <section data-testid="pending-tasks">
        <div className="mb-2 flex items-center justify-between gap-3">
          <h3 className="text-base font-semibold">{t("detail.pendingTasks", { count: detail.pendingTasks.length })}</h3>
          {editable && (
            <Button
              onClick={() => openForm({ kind: "task", editing: null })}
              data-testid="add-task"
              className="shrink-0"
            >
              <Plus className="size-4" />
              {t("common.addTask")}
            </Button>
          )}
        </div>
        {detail.pendingTasks.length === 0 ? (
          <p className="py-2 text-sm text-muted-foreground">
            {editable ? t("detail.noPendingTasks") : t("detail.projectEnded")}
          </p>
        ) : (
          <WindowedList
            items={detail.pendingTasks}
            itemKey={taskKey}
            estimateSize={rowSize}
            renderItem={pendingRow}
            label={t("detail.pendingTasks", { count: detail.pendingTasks.length })}
          />
        )}
      </section>

      <section data-testid="timeline">
        <h3 className="mb-2 text-base font-semibold">{t("detail.timeline")}</h3>
        {detail.doneGroups.length === 0 ? (
          <p className="py-2 text-sm text-muted-foreground">{t("detail.noDoneYet")}</p>
        ) : (
          <WindowedList
            items={timeline}
            itemKey={timelineKey}
            estimateSize={timelineSize}
            renderItem={timelineEntry}
            label={t("detail.timeline")}
          />
        )}
      </section>

      <ReviewSection
        logs={state.logs}
        openLog={state.openLog}
        analyzing={state.analyzing}
        onAnalyze={() => void state.analyze()}
        onOpenLog={(date) => void state.showLog(date)}
      />

      <TaskForm
        open={taskDialog !== null}
        title={taskDialog?.editing ? t("common.editTask") : t("detail.addTaskToProject", { name: project.name })}
        projects={editable ? [project] : []}
        initial={taskDialog?.editing ?? null}
        defaultProjectId={project.id}
        error={state.formError}
        onClose={close}
        onSubmit={(input) => void state.saveTask(taskDialog?.editing ?? null, input, close)}
      />
      <ProjectForm
        open={dialog?.kind === "project"}
        title={t("common.editProject")}
        initial={project}
        error={state.formError}
        onClose={close}
        onSubmit={(input) => void state.saveProject(input, close)}
      />
      <LaunchDateDialog
        open={launchDialog !== null}
        initialDate={launchDialog?.mode === "edit" ? (project.launchedAt ?? "").slice(0, 10) : null}
        onClose={close}
        onConfirm={(date) => launchDialog && state.setLaunch(launchDialog.mode, date, close)}
      />
      <ConfirmDialog
        open={deletingTask !== null}
        title={t("common.deleteTask")}
        description={t("tasks.deleteTaskConfirm", { name: deletingTask?.name ?? "" })}
        confirmText={t("common.delete")}
        danger
        onConfirm={() => deletingTask && state.removeTask(deletingTask, close)}
        onCancel={close}
      />
      <ConfirmDialog
        open={dialog?.kind === "archive"}
        title={t("detail.archiveTitle")}
        description={t("detail.archiveConfirm", { name: project.name })}
        confirmText={t("detail.archive")}
        onConfirm={() => state.archive(close)}
        onCancel={close}
      />
      <ConfirmDialog
        open={dialog?.kind === "deleteProject"}
        title={t("detail.deleteProject")}
        description={t("detail.deleteProjectConfirm", { name: project.name })}
        confirmText={t("common.delete")}
        danger
        onConfirm={() => void state.deleteProject(close)}
        onCancel={close}
      />
    </div>
  );
}
