import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Plus } from "lucide-react";
import type { Task, TaskInput } from "../../api/types";
import { errorText } from "../../api/invoke";
import { Button } from "../../components/Button";
import { Select } from "../../components/Select";
import { TaskListRow } from "../../components/TaskListRow";
import { WindowedList } from "../../components/WindowedList";
import { formatMinutes } from "../../lib/format";
import { formatDateTime } from "../../lib/dates";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { useProjectsStore } from "../../stores/projectsStore";
import { useTasksStore } from "../../stores/tasksStore";
import { shownFilter, splitTasksByPeriod, totalActualScore, type DonePeriod } from "./splitTasksByPeriod";
import { TaskTableHeader } from "./TaskTableHeader";
import { keepUnchanged } from "./steadyTasks";
import { BANNER_CLASS } from "../../components/formStyles";
import { onDemand } from "../../components/onDemand";

// The dialogs are not needed to draw the list, so their code (and the dialog
// library's) is fetched once the screen is up.
export const TaskForm = onDemand(() => import("../../features/tasks/TaskForm").then((m) => m.TaskForm));
export const ConfirmDialog = onDemand(() => import("../../components/ConfirmDialog").then((m) => m.ConfirmDialog));

const isOpenProject = (status: string) => status === "active" || status === "live";
// Rows are drawn afresh as they scroll into view: each task's time is
// written once.
const createdTexts = new WeakMap<Task, string>();
const createdText = (task: Task) => {
  let text = createdTexts.get(task);
  if (text === undefined) createdTexts.set(task, (text = formatDateTime(task.createdAt, "MM-dd HH:mm")));
  return text;
};
const taskKey = (task: Task) => task.id;
// A row is as tall as its 22 px buttons with 0.5 rem above and below. Every
// drawn row is measured, but a guess that is right spares the list a second
// redraw to move the rows below each row it draws anew.
const rowHeight = () => 38;

// What the screen holds of the whole list it loads.
const keepShown = () => shownFilter(new Date());

/** The store's tasks, each unchanged one as the same object as before the last reload. */
function useSteadyTasks(tasks: Task[]): Task[] {
  const last = useRef<Task[]>([]);
  return useMemo(() => (last.current = keepUnchanged(last.current, tasks)), [tasks]);
}

export function TasksPage() {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const tasks = useSteadyTasks(useTasksStore((s) => s.tasks));
  const tasksLoading = useTasksStore((s) => s.loading);
  const tasksPartial = useTasksStore((s) => s.partial);
  const tasksError = useTasksStore((s) => s.error);
  const projects = useProjectsStore((s) => s.projects);
  const projectsLoading = useProjectsStore((s) => s.loading);

  const [period, setPeriod] = useState<DonePeriod>("today");
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Task | null>(null);
  const [deleting, setDeleting] = useState<Task | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The open form shows only what its own saves were refused with.
  const [formError, setFormError] = useState<string | null>(null);

  useEffect(() => {
    void useTasksStore.getState().load(keepShown);
    void useProjectsStore.getState().load(false);
    void TaskForm.preload();
    void ConfirmDialog.preload();
  }, []);

  const openProjects = useMemo(() => projects.filter((p) => isOpenProject(p.status)), [projects]);
  const openIds = useMemo(() => new Set(openProjects.map((p) => p.id)), [openProjects]);
  const defaultProjectId = openProjects[0]?.id ?? "";
  const { pending, done } = useMemo(
    () => splitTasksByPeriod(tasks, openIds, period, new Date()),
    [tasks, openIds, period],
  );
  const doneMinutes = totalActualScore(done);

  // The handlers below use only the stores and state setters, so each keeps
  // its identity and the memoised rows are not drawn again when the screen is.
  const reload = () => useTasksStore.getState().load(keepShown);
  const store = useTasksStore.getState;

  const openForm = useCallback((task: Task | null) => {
    setEditing(task);
    setError(null);
    setFormError(null);
    setFormOpen(true);
  }, []);
  const closeForm = () => {
    setFormOpen(false);
    setEditing(null);
  };

  const submit = async (input: TaskInput) => {
    try {
      if (editing) await store().update(editing.id, input);
      else await store().create(input);
    } catch (e) {
      setError(errorText(e));
      setFormError(errorText(e));
      return;
    }
    closeForm();
    setError(null);
    await reload();
  };

  const toggle = useCallback(async (task: Task, isDone: boolean) => {
    try {
      await useTasksStore.getState().toggleDone(task.id, isDone, keepShown);
    } catch (e) {
      setError(errorText(e));
      return;
    }
    setError(null);
  }, []);
  // Ticking a pending row marks it done; ticking a done row takes that back.
  const markDone = useCallback((task: Task) => void toggle(task, true), [toggle]);
  const undoDone = useCallback((task: Task) => void toggle(task, false), [toggle]);

  const confirmDelete = async () => {
    if (!deleting) return;
    const task = deleting;
    setDeleting(null);
    try {
      await store().remove(task.id);
    } catch (e) {
      setError(errorText(e));
      return;
    }
    setError(null);
    await reload();
  };

  const pendingRow = (task: Task) => (
    <TaskListRow task={task} canToggle showProject timeText={createdText(task)} onToggle={markDone} onEdit={openForm} onDelete={setDeleting} />
  );
  const doneRow = (task: Task) => (
    <TaskListRow task={task} canToggle showProject timeText={createdText(task)} onToggle={undoDone} onEdit={openForm} onDelete={setDeleting} />
  );

  const noOpenProject = openProjects.length === 0;
  const banner = tasksError ?? error;
  // The first rows of the first load are drawn as soon as they are known.
  const loading = (tasksLoading && !tasksPartial) || projectsLoading;

  return (
    <div className="mx-auto w-full max-w-4xl space-y-6 p-8">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-2xl font-semibold">{t("tasks.title")}</h2>
        <div className="flex items-center gap-2">
          <Select<DonePeriod>
            className="w-36"
            value={period}
            onChange={setPeriod}
            options={[
              { value: "today", label: t("tasks.todayFilter") },
              { value: "week", label: t("tasks.weekFilter") },
            ]}
          />
          <Button
            onClick={() => openForm(null)}
            disabled={noOpenProject}
            title={noOpenProject ? t("tasks.addDisabledHint") : t("common.addTask")}
            data-testid="add-task"
            className="shrink-0 whitespace-nowrap"
          >
            <Plus className="size-4" />
            {t("common.addTask")}
          </Button>
        </div>
      </div>

      {noOpenProject && <p className="-mt-3 text-sm text-muted-foreground">{t("tasks.noActiveProject")}</p>}

      {banner && (
        <div className={BANNER_CLASS} role="alert" data-testid="tasks-error">
          {banner}
        </div>
      )}

      <section data-testid="pending-section">
        <h3 className="mb-2 text-base font-semibold">{t("tasks.pending", { count: pending.length })}</h3>
        {pending.length === 0 ? (
          <p className="py-2 text-sm text-muted-foreground">{t(loading ? "common.loading" : "tasks.noPending")}</p>
        ) : (
          // While a reload runs the rows stay drawn but unseen under the
          // loading line, so the reload's answer costs only the rows it
          // changed, not a screenful drawn afresh.
          <div className="relative">
            {loading && (
              <p className="absolute inset-x-0 top-0 py-2 text-sm text-muted-foreground">{t("common.loading")}</p>
            )}
            <div className={loading ? "invisible" : undefined}>
              <TaskTableHeader />
              <WindowedList
                items={pending}
                itemKey={taskKey}
                estimateSize={rowHeight}
                renderItem={pendingRow}
                label={t("tasks.pending", { count: pending.length })}
              />
            </div>
          </div>
        )}
      </section>

      <section data-testid="done-section">
        <h3 className="mb-2 text-base font-semibold" data-testid="done-heading">
          {t(period === "today" ? "tasks.doneToday" : "tasks.doneThisWeek")}
          {"（"}
          {done.length}
          {"）· "}
          {t("common.totalWorkHours")} {formatMinutes(doneMinutes, locale)}
        </h3>
        {done.length === 0 ? (
          <p className="py-2 text-sm text-muted-foreground">{t("tasks.noDoneInPeriod")}</p>
        ) : (
          <WindowedList
            items={done}
            itemKey={taskKey}
            estimateSize={rowHeight}
            renderItem={doneRow}
            label={t(period === "today" ? "tasks.doneToday" : "tasks.doneThisWeek")}
          />
        )}
      </section>

      <TaskForm
        open={formOpen}
        title={editing ? t("common.editTask") : t("common.addTask")}
        projects={openProjects}
        initial={editing}
        defaultProjectId={defaultProjectId}
        error={formError}
        onClose={closeForm}
        onSubmit={(input) => void submit(input)}
      />
      <ConfirmDialog
        open={deleting !== null}
        title={t("common.deleteTask")}
        description={t("tasks.deleteTaskConfirm", { name: deleting?.name ?? "" })}
        confirmText={t("common.delete")}
        danger
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
