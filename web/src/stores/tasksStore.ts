import { create } from "zustand";
import { api } from "../api/api";
import { errorText } from "../api/invoke";
import type { CreateTaskInput, Task, UpdateTaskInput } from "../api/types";

interface TasksState {
  tasks: Task[];
  loading: boolean;
  error: string | null;
  /** Loads every task; with `keep`, holds only the tasks it returns. */
  load: (keep?: (tasks: Task[]) => Task[]) => Promise<void>;
  create: (input: CreateTaskInput) => Promise<Task>;
  update: (id: string, input: UpdateTaskInput) => Promise<Task>;
  toggleDone: (id: string, done: boolean) => Promise<Task>;
  remove: (id: string) => Promise<void>;
}

const replace = (tasks: Task[], id: string, task: Task) => tasks.map((t) => (t.id === id ? task : t));

export const useTasksStore = create<TasksState>((set) => ({
  tasks: [],
  loading: false,
  error: null,
  load: async (keep) => {
    set({ loading: true, error: null });
    try {
      const all = await api.tasks.list();
      const tasks = keep ? keep(all) : all;
      set({ tasks, loading: false });
    } catch (e) {
      set({ error: errorText(e), loading: false });
    }
  },
  create: async (input) => {
    const task = await api.tasks.create(input);
    set((s) => ({ tasks: [...s.tasks, task], error: null }));
    return task;
  },
  update: async (id, input) => {
    const task = await api.tasks.update(id, input);
    set((s) => ({ tasks: replace(s.tasks, id, task), error: null }));
    return task;
  },
  toggleDone: async (id, done) => {
    const task = await api.tasks.toggleDone(id, done);
    set((s) => ({ tasks: replace(s.tasks, id, task), error: null }));
    return task;
  },
  remove: async (id) => {
    await api.tasks.remove(id);
    set((s) => ({ tasks: s.tasks.filter((t) => t.id !== id), error: null }));
  },
}));
