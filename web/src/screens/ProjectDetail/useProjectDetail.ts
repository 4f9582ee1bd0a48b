// State of one project's screen: its detail, its review logs and the one error
// banner that every failure writes to. Each change to the project or its tasks
// is followed by a reload, so the screen always shows what the back end holds;
// replies that land after the screen is gone are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { api } from "../../api/api";
import { errorText } from "../../api/invoke";
import type { AiLogEntry, ProjectDetail, ProjectInput, Task, TaskInput } from "../../api/types";
import { translateError } from "../../i18n/translate";
import { useT } from "../../stores/localeStore";
import type { OpenLog } from "./ReviewSection";

export type LaunchMode = "launch" | "edit";

/** Called once a change has ended, before the reload: dialogs close here. */
type Settle = () => void;

export interface ProjectDetailState {
  /** Null until the first load succeeds. */
  detail: ProjectDetail | null;
  /** The last failure's text, shown in the banner (or in place of the screen before the first load). */
  error: string | null;
  /** What the open task or project form's own last save was refused with. */
  formError: string | null;
  logs: AiLogEntry[];
  openLog: OpenLog | null;
  analyzing: boolean;

  /** A form opens: an earlier failure is not its own, so neither it nor the banner keeps it. */
  formOpened: () => void;
  toggleCore: () => void;
  unlaunch: () => void;
  /** Launches on `date`, or moves the launch date when `mode` is "edit". */
  setLaunch: (mode: LaunchMode, date: string, settle: Settle) => void;
  archive: (settle: Settle) => void;
  reactivate: () => void;
  toggleTask: (task: Task, done: boolean) => void;
  removeTask: (task: Task, settle: Settle) => void;
  /** Saves a new task (`editing` null) or an edited one; `close` runs only when it was saved. */
  saveTask: (editing: Task | null, input: TaskInput, close: () => void) => Promise<void>;
  saveProject: (input: ProjectInput, close: () => void) => Promise<void>;
  /** Deletes the project and leaves for the projects screen; a refusal closes the dialog and fills the banner. */
  deleteProject: (closeOnFailure: () => void) => Promise<void>;
  analyze: () => Promise<void>;
  showLog: (date: string) => Promise<void>;
}

export function useProjectDetail(id: string): ProjectDetailState {
  const t = useT();
  const navigate = useNavigate();
  const [detail, setDetail] = useState<ProjectDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const [logs, setLogs] = useState<AiLogEntry[]>([]);
  const [openLog, setOpenLog] = useState<OpenLog | null>(null);
  const [analyzing, setAnalyzing] = useState(false);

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
  const change = async (action: () => Promise<unknown>, settle?: Settle): Promise<void> => {
    try {
      await action();
    } catch (e) {
      if (alive.current) setError(errorText(e));
      settle?.();
      return;
    }
    settle?.();
    await reload();
  };

  /** A form's save: a refusal keeps the form open with the text, success closes it and reloads. */
  const save = async (action: () => Promise<unknown>, close: () => void): Promise<void> => {
    try {
      await action();
    } catch (e) {
      if (!alive.current) return;
      setError(errorText(e));
      setFormError(errorText(e));
      return;
    }
    close();
    await reload();
  };

  const project = detail?.project;

  return {
    detail,
    error,
    formError,
    logs,
    openLog,
    analyzing,

    formOpened: () => {
      setError(null);
      setFormError(null);
    },
    toggleCore: () => void change(() => api.projects.setCore(id, !project?.isCore)),
    unlaunch: () => void change(() => api.projects.unlaunch(id)),
    setLaunch: (mode, date, settle) =>
      void change(() => (mode === "edit" ? api.projects.setLaunchDate(id, date) : api.projects.launch(id, date)), settle),
    archive: (settle) => void change(() => api.projects.archive(id), settle),
    reactivate: () => void change(() => api.projects.reactivate(id)),
    toggleTask: (task, done) => void change(() => api.tasks.toggleDone(task.id, done)),
    removeTask: (task, settle) => void change(() => api.tasks.remove(task.id), settle),

    saveTask: (editing, input, close) =>
      save(() => (editing ? api.tasks.update(editing.id, input) : api.tasks.create(input)), close),
    saveProject: (input, close) => save(() => api.projects.update(id, input), close),

    deleteProject: async (closeOnFailure) => {
      try {
        await api.projects.remove(id);
      } catch (e) {
        closeOnFailure();
        setError(errorText(e));
        return;
      }
      navigate("/projects");
    },

    analyze: async () => {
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
    },

    showLog: async (date) => {
      try {
        const content = await api.ai.getProjectLog(id, date);
        if (alive.current) setOpenLog({ date, content });
      } catch (e) {
        if (alive.current) setError(errorText(e));
      }
    },
  };
}
