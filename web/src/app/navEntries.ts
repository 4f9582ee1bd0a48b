import { ChartColumn, FolderKanban, Settings, SquareCheckBig, Trophy, type LucideIcon } from "lucide-react";

export interface NavEntry {
  path: string;
  labelKey: string;
  icon: LucideIcon;
}

/** The sidebar's navigation, top to bottom. Profile is reached through the account button. */
export const NAV_ENTRIES: readonly NavEntry[] = [
  { path: "/tasks", labelKey: "nav.tasks", icon: SquareCheckBig },
  { path: "/projects", labelKey: "nav.projects", icon: FolderKanban },
  { path: "/analysis", labelKey: "nav.analysis", icon: ChartColumn },
  { path: "/achievements", labelKey: "nav.achievements", icon: Trophy },
  { path: "/settings", labelKey: "nav.settings", icon: Settings },
];

/** An entry is active on its own path and on every path below it. */
export function isNavActive(entryPath: string, currentPath: string): boolean {
  return currentPath === entryPath || currentPath.startsWith(entryPath + "/");
}
