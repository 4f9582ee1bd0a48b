import { Circle, Flame, Star, type LucideIcon } from "lucide-react";
import type { TaskValue } from "../api/types";

/** The order in which every choice of a task value is offered. */
export const TASK_VALUES: readonly TaskValue[] = ["normal", "important", "critical"];

export interface TaskValueLook {
  icon: LucideIcon;
  /** Badge background and text. */
  badge: string;
  /** Colour of the score text. */
  score: string;
}

export const TASK_VALUE_LOOKS: Readonly<Record<TaskValue, TaskValueLook>> = {
  normal: { icon: Circle, badge: "bg-muted text-muted-foreground", score: "text-foreground" },
  important: { icon: Star, badge: "bg-important-bg text-important-fg", score: "text-important-score" },
  critical: { icon: Flame, badge: "bg-critical-bg text-critical-fg", score: "text-critical-score" },
};

export function taskValueLook(value: string): TaskValueLook {
  return TASK_VALUE_LOOKS[value as TaskValue] ?? TASK_VALUE_LOOKS.normal;
}
