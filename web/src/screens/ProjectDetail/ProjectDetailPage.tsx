import { useCallback, useEffect, useRef, useState } from "react";
import { Link, useNavigate, useParams } from "react-router-dom";
import { ChevronLeft, Plus } from "lucide-react";
import { api } from "../../api/api";
import { errorText } from "../../api/invoke";
import type { AiLogEntry, ProjectDetail, ProjectInput, Task, TaskInput } from "../../api/types";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { TaskListRow } from "../../components/TaskListRow";
import { translateError } from "../../i18n/translate";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { TaskForm } from "../Tasks/TaskForm";
import { BANNER_CLASS } from "../../components/formStyles";
import { ProjectForm } from "../Projects/ProjectForm";
import { LaunchDateDialog } from "../Projects/LaunchDateDialog";
import { DetailHeader } from "./DetailHeader";
import { ReviewSection, type OpenLog } from "./ReviewSection";

type LaunchMode = "launch" | "edit";

export function ProjectDetailPage() {
  const t = useT();
  const { id = "" } = useParams();
  if (!id) return <p className="mx-auto w-full max-w-3xl p-8 text-sm text-muted-foreground">{t("common.loading")}</p>;
  return <ProjectDetailScreen key={id} id={id} />;
}

/** One project's screen; a new id mounts a fresh one, so nothing of another project lingers. */
function ProjectDetailScreen({ id }: { id: string }) {
  const t = useT();
  const navigate = useNavigate();

  const [detail, setDetail] = useState<ProjectDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [taskFormOpen, setTaskFormOpen] = useState(false);
  const [editingTask, setEditingTask] = useState<Task | null>(null);
  const [deletingTask, setDeletingTask] = useState<Task | null>(null);
  const [projectFormOpen, setProjectFormOpen] = useState(false);
  const [archiveOpen, setArchiveOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [launchMode, setLaunchMode] = useState<LaunchMode | null>(null);
  const [logs, setLogs] = useState<AiLogEntry[]>([]);
  const [openLog, setOpenLog] = useState<OpenLog | null>(null);
  const [analyzing, setAnalyzing] = useState(false);

  // Replies that land after the screen is gone are dropped.
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    try {
      const next = await api.projects.detail(id);
      if (!alive.current) return;
      setDetail(next);
      setError(null);
    } catch (e) {
      if (alive.current) setError(errorText(e));
    }
  }, [id]);

  const loadLogs = useCallback(async () => {
    try {
      const list = await api.ai.listProjectLogs(id);
      if (alive.current) setLogs(list);
    } catch {
      if (alive.current) setLogs([]);
    }
  }, [id]);

  useEffect(() => {
    void reload();
    void loadLogs();
  }, [reload, loadLogs]);

  /** A change, then a reload; a failure stays in the banner until a reload succeeds. */
  const change = async (action: () => Promise<unknown>, settle?: () => void): Promise<boolean> => {
    try {
      await action();
    } catch (e) {
      if (alive.current) setError(errorText(e));
      settle?.();
      return false;
    }
    settle?.();
    await reload();
    return true;
  };

  if (!detail) {
    return <p className="mx-auto w-full max-w-3xl p-8 text-sm break-words text-muted-foreground">{error ?? t("common.loading")}</p>;
  }

  const { project } = detail;
  const archived = project.status === "archived";
  const editable = !archived;

  const launchButton = () => {
    if (project.status === "live") void change(() => api.projects.unlaunch(id));
    else setLaunchMode("launch");
  };

  const confirmLaunchDate = (date: string) => {
    const mode = launchMode;
    void change(
      () => (mode === "edit" ? api.projects.setLaunchDate(id, date) : api.projects.launch(id, date)),
      () => setLaunchMode(null),
    );
  };

  const submitProject = async (input: ProjectInput) => {
    try {
      await api.projects.update(id, input);
    } catch (e) {
      setError(errorText(e));
      return;
    }
    setProjectFormOpen(false);
    await reload();
  };

  const submitTask = async (input: TaskInput) => {
    try {
      if (editingTask) await api.tasks.update(editingTask.id, input);
      else await api.tasks.create(input);
    } catch (e) {
      setError(errorText(e));
      return;
    }
    setTaskFormOpen(false);
    setEditingTask(null);
    await reload();
  };

  const confirmDeleteProject = async () => {
    try {
      await api.projects.remove(id);
    } catch (e) {
      setDeleteOpen(false);
      setError(errorText(e));
      return;
    }
    navigate("/projects");
  };

  const analyze = async () => {
    setAnalyzing(true);
    setError(null);
    try {
      const log = await api.ai.analyzeProject(id);
      if (!alive.current) return;
      setOpenLog({ date: log.logDate, content: log.content });
      await loadLogs();
    } catch (e) {
      if (alive.current) setError(translateError(t, e));
    } finally {
      if (alive.current) setAnalyzing(false);
    }
  };

  const showLog = async (date: string) => {
    try {
      const content = await api.ai.getProjectLog(id, date);
      if (alive.current) setOpenLog({ date, content });
    } catch (e) {
      if (alive.current) setError(errorText(e));
    }
  };

  const taskRow = (task: Task, done: boolean) => (
    <TaskListRow
      key={task.id}
      task={task}
      canToggle={editable}
      onToggle={() => void change(() => api.tasks.toggleDone(task.id, !done))}
      onEdit={() => {
        setEditingTask(task);
        setTaskFormOpen(true);
      }}
      onDelete={() => setDeletingTask(task)}
    />
  );

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6 p-8">
      <Link to="/projects" className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
        <ChevronLeft className="size-4" />
        {t("detail.back")}
      </Link>

      <DetailHeader
        project={project}
        onToggleCore={() => void change(() => api.projects.setCore(id, !project.isCore))}
        onEdit={() => setProjectFormOpen(true)}
        onLaunchButton={launchButton}
        onEditLaunchDate={() => setLaunchMode("edit")}
        onArchive={() => setArchiveOpen(true)}
        onReactivate={() => void change(() => api.projects.reactivate(id))}
        onDelete={() => setDeleteOpen(true)}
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
              onClick={() => {
                setEditingTask(null);
                setTaskFormOpen(true);
              }}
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
          detail.pendingTasks.map((task) => taskRow(task, false))
        )}
      </section>

      <section data-testid="timeline">
        <h3 className="mb-2 text-base font-semibold">{t("detail.timeline")}</h3>
        {detail.doneGroups.length === 0 ? (
          <p className="py-2 text-sm text-muted-foreground">{t("detail.noDoneYet")}</p>
        ) : (
          <div className="space-y-4">
            {detail.doneGroups.map((group) => (
              <div key={group.date} data-testid="done-group">
                <p className="mb-1 px-2 text-xs text-muted-foreground">
                  <span className="font-medium">{group.date}</span>
                  {" · "}
                  {t("detail.groupMeta", { count: group.tasks.length, score: formatScore(group.score) })}
                </p>
                {group.tasks.map((task) => taskRow(task, true))}
              </div>
            ))}
          </div>
        )}
      </section>

      <ReviewSection
        logs={logs}
        openLog={openLog}
        analyzing={analyzing}
        onAnalyze={() => void analyze()}
        onOpenLog={(date) => void showLog(date)}
      />

      <TaskForm
        open={taskFormOpen}
        title={editingTask ? t("common.editTask") : t("detail.addTaskToProject", { name: project.name })}
        projects={editable ? [project] : []}
        initial={editingTask}
        defaultProjectId={project.id}
        error={error}
        onClose={() => {
          setTaskFormOpen(false);
          setEditingTask(null);
        }}
        onSubmit={(input) => void submitTask(input)}
      />
      <ProjectForm
        open={projectFormOpen}
        title={t("common.editProject")}
        initial={project}
        error={error}
        onClose={() => setProjectFormOpen(false)}
        onSubmit={(input) => void submitProject(input)}
      />
      <LaunchDateDialog
        open={launchMode !== null}
        initialDate={launchMode === "edit" ? (project.launchedAt ?? "").slice(0, 10) : null}
        onClose={() => setLaunchMode(null)}
        onConfirm={confirmLaunchDate}
      />
      <ConfirmDialog
        open={deletingTask !== null}
        title={t("common.deleteTask")}
        description={t("tasks.deleteTaskConfirm", { name: deletingTask?.name ?? "" })}
        confirmText={t("common.delete")}
        danger
        onConfirm={() => {
          const task = deletingTask;
          if (task) void change(() => api.tasks.remove(task.id), () => setDeletingTask(null));
        }}
        onCancel={() => setDeletingTask(null)}
      />
      <ConfirmDialog
        open={archiveOpen}
        title={t("detail.archiveTitle")}
        description={t("detail.archiveConfirm", { name: project.name })}
        confirmText={t("detail.archive")}
        onConfirm={() => void change(() => api.projects.archive(id), () => setArchiveOpen(false))}
        onCancel={() => setArchiveOpen(false)}
      />
      <ConfirmDialog
        open={deleteOpen}
        title={t("detail.deleteProject")}
        description={t("detail.deleteProjectConfirm", { name: project.name })}
        confirmText={t("common.delete")}
        danger
        onConfirm={() => void confirmDeleteProject()}
        onCancel={() => setDeleteOpen(false)}
      />
    </div>
  );
}
