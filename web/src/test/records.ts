// Task and project records for the tests (never imported by the app).
import type { Project, Task } from "../api/types";

/** RFC 3339 text of a local time, with the local offset as the back end writes it. */
export function rfcLocal(y: number, m: number, d: number, h = 12, mi = 0): string {
  const date = new Date(y, m - 1, d, h, mi, 0);
  const off = -date.getTimezoneOffset();
  const sign = off >= 0 ? "+" : "-";
  const pad = (n: number) => String(Math.abs(Math.trunc(n))).padStart(2, "0");
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(h)}:${pad(mi)}:00${sign}${pad(off / 60)}:${pad(off % 60)}`
  );
}

export function makeTask(over: Partial<Task> = {}): Task {
  return {
    id: "t1",
    projectId: "p1",
    name: "Task",
    description: "",
    value: "normal",
    score: 30,
    status: "pending",
    createdAt: rfcLocal(2025, 3, 1, 9),
    updatedAt: rfcLocal(2025, 3, 1, 9),
    completedAt: null,
    actualScore: 30,
    projectName: "Project",
    projectIcon: "📁",
    ...over,
  };
}

export function makeProject(over: Partial<Project> = {}): Project {
  return {
    id: "p1",
    name: "Project",
    icon: "📁",
    description: "",
    priority: 50,
    status: "active",
    isDefault: false,
    isCore: false,
    createdAt: rfcLocal(2025, 1, 1),
    updatedAt: rfcLocal(2025, 1, 1),
    launchedAt: null,
    archivedAt: null,
    archivedFromStatus: null,
    totalScore: 0,
    ...over,
  };
}
