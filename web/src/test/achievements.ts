// Achievement records for the tests (never imported by the app).
import type { AchievementView, Project } from "../api/types";

// id, category, icon, kind, target (null for binary), in the back end's order.
const DEFINITIONS: Array<[string, string, string, string, number | null]> = [
  ["first_task", "start", "🚀", "count", 1],
  ["ten_tasks", "start", "✨", "count", 10],
  ["one_hour", "start", "🕐", "hours", 1],
  ["first_critical", "start", "🎯", "binary", null],
  ["first_live", "start", "🛫", "binary", null],
  ["first_review", "start", "🔍", "binary", null],
  ["streak_3", "start", "🌱", "days", 3],
  ["fifty_tasks", "milestone", "📚", "count", 50],
  ["hundred_tasks", "milestone", "💯", "count", 100],
  ["ten_hours", "milestone", "🕙", "hours", 10],
  ["fifty_hours", "milestone", "⏳", "hours", 50],
  ["hundred_hours", "milestone", "🕰️", "hours", 100],
  ["ten_reviews", "milestone", "🤖", "reviews", 10],
  ["fifty_reviews", "milestone", "📈", "reviews", 50],
  ["fifty_important", "milestone", "🌟", "count", 50],
  ["five_live", "milestone", "🚀", "count", 5],
  ["first_core", "milestone", "⭐", "binary", null],
  ["streak_5", "habit", "🔥", "days", 5],
  ["day_480", "habit", "⚡", "score", 480],
  ["day_576", "habit", "🌊", "score", 576],
  ["day_720", "habit", "☀️", "score", 720],
  ["day_960", "habit", "🏃", "score", 960],
  ["five_hundred_tasks", "depth", "🏅", "count", 500],
  ["thousand_tasks", "depth", "👑", "count", 1000],
  ["five_hundred_hours", "depth", "🗻", "hours", 500],
  ["thousand_hours", "depth", "🏔️", "hours", 1000],
  ["hundred_reviews", "depth", "🧠", "reviews", 100],
];

/** The 27 entries as a fresh data folder lists them, with `current` for every progress. */
export function freshAchievements(current = 0): AchievementView[] {
  return DEFINITIONS.map(([id, category, icon, kind, target]) => ({
    id,
    category,
    icon,
    unlockedAt: null,
    kind,
    progress: target === null ? null : { current, target },
  }));
}

/** RFC 3339 text of a local time with the local offset, as the back end writes it. */
export function localRfc(date: Date): string {
  const off = -date.getTimezoneOffset();
  const pad = (n: number) => String(Math.abs(Math.trunc(n))).padStart(2, "0");
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}` +
    `${off >= 0 ? "+" : "-"}${pad(off / 60)}:${pad(off % 60)}`
  );
}

export function project(over: Partial<Project> = {}): Project {
  return {
    id: "p1",
    name: "Project",
    icon: "🚀",
    description: "",
    priority: 0,
    status: "live",
    isDefault: false,
    isCore: false,
    createdAt: "2025-01-01T09:00:00+00:00",
    updatedAt: "2025-01-01T09:00:00+00:00",
    launchedAt: null,
    archivedAt: null,
    archivedFromStatus: null,
    totalScore: 0,
    ...over,
  };
}
