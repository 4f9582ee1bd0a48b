import { create } from "zustand";
import { api } from "../api/api";
import { errorText } from "../api/invoke";
import type { MoveDirection, Project, ProjectInput } from "../api/types";

interface ProjectsState {
  projects: Project[];
  loading: boolean;
  error: string | null;
  load: (includeArchived?: boolean) => Promise<void>;
  create: (input: ProjectInput) => Promise<Project>;
  update: (id: string, input: ProjectInput) => Promise<Project>;
  remove: (id: string) => Promise<void>;
  move: (id: string, direction: MoveDirection) => Promise<void>;
  launch: (id: string, date?: string | null) => Promise<void>;
  unlaunch: (id: string) => Promise<void>;
  setLaunchDate: (id: string, date: string) => Promise<void>;
  archive: (id: string) => Promise<void>;
  reactivate: (id: string) => Promise<void>;
}

export const useProjectsStore = create<ProjectsState>((set, get) => {
  // A reload repeats the include-archived choice of the latest load, so a
  // screen showing archived projects keeps them after every change.
  let lastIncludeArchived = false;
  const reload = () => get().load(lastIncludeArchived);

  return {
    projects: [],
    loading: false,
    error: null,
    load: async (includeArchived = false) => {
      lastIncludeArchived = includeArchived;
      set({ loading: true, error: null });
      try {
        const projects = await api.projects.list(includeArchived);
        set({ projects, loading: false });
      } catch (e) {
        set({ error: errorText(e), loading: false });
      }
    },
    create: async (input) => {
      const project = await api.projects.create(input);
      await reload();
      return project;
    },
    update: async (id, input) => {
      const project = await api.projects.update(id, input);
      await reload();
      return project;
    },
    remove: async (id) => {
      await api.projects.remove(id);
      await reload();
    },
    move: async (id, direction) => {
      await api.projects.move(id, direction);
      await reload();
    },
    launch: async (id, date) => {
      await api.projects.launch(id, date ?? null);
      await reload();
    },
    unlaunch: async (id) => {
      await api.projects.unlaunch(id);
      await reload();
    },
    setLaunchDate: async (id, date) => {
      await api.projects.setLaunchDate(id, date);
      await reload();
    },
    archive: async (id) => {
      await api.projects.archive(id);
      await reload();
    },
    reactivate: async (id) => {
      await api.projects.reactivate(id);
      await reload();
    },
  };
});
