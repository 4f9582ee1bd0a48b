import { create } from "zustand";
import { api } from "../api/api";
import { errorText } from "../api/invoke";
import type { CreateTaskInput, Task, UpdateTaskInput } from "../api/types";
import { listTasksKept } from "../lists/readTaskList";
import type { TaskFilter } from "../lists/taskListCore";

/** The filter of the tasks to hold, asked for as each load starts. */
type Keep = () => TaskFilter;

interface TasksState {
  tasks: Task[];
  loading: boolean;
  /** While the first load of the page runs: `tasks` holds the first rows known so far. */
  partial: boolean;
  error: string | null;
  /** Loads every task; with `keep`, holds only the tasks its filter keeps. */
  load: (keep?: Keep) => Promise<void>;
  create: (input: CreateTaskInput) => Promise<Task>;
  update: (id: string, input: UpdateTaskInput) => Promise<Task>;
  /**
   * With `reload`, a reload holding what its filter keeps starts in the same
   * turn as the task is replaced, so the screen draws the change and the
   * reload's loading line in one redraw, not two.
   */
  toggleDone: (id: string, done: boolean, reload?: Keep) => Promise<Task>;
  remove: (id: string) => Promise<void>;
}

const replace = (tasks: Task[], id: string, task: Task) => tasks.map((t) => (t.id === id ? task : t));

export const useTasksStore = create<TasksState>((set) => {
  // A whole-list load can take a while with a large store. Only one runs at a
  // time. A load asked for while one runs, or a change that lands meanwhile,
  // may need rows the running load read before that change: the running
  // load's answer is then dropped and one more load follows for all such
  // asks, so the screen never goes back to an older state.
  let running: Promise<void> | null = null;
  let again: { keep?: Keep; done: Promise<void>; settle: () => void } | null = null;
  let lastKeep: Keep | undefined;
  // Until a whole list has been shown, the first rows of a load are shown as
  // soon as they are known; later loads keep the last whole list meanwhile.
  let listed = false;

  const askAgain = (keep?: Keep): Promise<void> => {
    if (again) {
      again.keep = keep;
      return again.done;
    }
    let settle = () => {};
    const done = new Promise<void>((resolve) => (settle = resolve));
    again = { keep, done, settle };
    return done;
  };

  const run = async (keep?: Keep): Promise<void> => {
    lastKeep = keep;
    set({ loading: true, error: null });
    let shownFirst = false;
    const showFirst = (rows: Task[]) => {
      if (listed || again) return;
      shownFirst = true;
      set({ tasks: rows, partial: true });
    };
    try {
      // Once a whole list is shown, a reload's first rows would go unused.
      const kept = await listTasksKept(keep?.(), listed ? undefined : showFirst);
      if (!again) {
        listed = true;
        set({ tasks: kept, loading: false, partial: false });
      }
    } catch (e) {
      if (!again) set({ error: errorText(e), loading: false, partial: false, ...(shownFirst ? { tasks: [] } : {}) });
    }
    const next = again;
    if (next) {
      again = null;
      await run(next.keep);
      next.settle();
    }
  };

  const load = (keep?: Keep): Promise<void> => {
    if (running) return askAgain(keep);
    running = run(keep).finally(() => (running = null));
    return running;
  };

  const changed = () => {
    if (running) void askAgain(again ? again.keep : lastKeep);
  };

  return {
    tasks: [],
    loading: false,
    partial: false,
    error: null,
    load,
    create: async (input) => {
      const task = await api.tasks.create(input);
      changed();
      set((s) => ({ tasks: [...s.tasks, task], error: null }));
      return task;
    },
    update: async (id, input) => {
      const task = await api.tasks.update(id, input);
      changed();
      set((s) => ({ tasks: replace(s.tasks, id, task), error: null }));
      return task;
    },
    toggleDone: async (id, done, reload) => {
      const task = await api.tasks.toggleDone(id, done);
      changed();
      set((s) => ({ tasks: replace(s.tasks, id, task), error: null }));
      if (reload) void load(reload);
      return task;
    },
    remove: async (id) => {
      await api.tasks.remove(id);
      changed();
      set((s) => ({ tasks: s.tasks.filter((t) => t.id !== id), error: null }));
    },
  };
});
