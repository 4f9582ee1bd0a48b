import type { TaskValue } from "../api/types";
import { useT } from "../stores/localeStore";
import { cn } from "../lib/cn";
import { taskValueLook } from "./taskValues";

export function ValueBadge({ value }: { value: TaskValue }) {
  const t = useT();
  const look = taskValueLook(value);
  const Icon = look.icon;
  return (
    <span
      className={cn("inline-flex items-center gap-1 rounded-md px-1.5 py-0.5 text-xs whitespace-nowrap", look.badge)}
      data-value-badge={value}
    >
      <Icon className="size-3" />
      {t("value." + value)}
    </span>
  );
}
