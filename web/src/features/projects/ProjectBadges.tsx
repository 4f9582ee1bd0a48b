// The small badges a project carries on its card and on its own screen.
import type { ReactNode } from "react";
import { Rocket, Star } from "lucide-react";
import { cn } from "../../lib/cn";
import { useT } from "../../stores/localeStore";

export function Badge({ tone, children }: { tone: "core" | "live" | "muted"; children: ReactNode }) {
  return (
    <span
      className={cn(
        "inline-flex shrink-0 items-center gap-1 rounded-md px-1.5 py-0.5 text-xs font-medium whitespace-nowrap",
        tone === "core" && "bg-amber-100 text-amber-800 dark:bg-amber-500/15 dark:text-amber-300",
        tone === "live" && "bg-green-100 text-green-800 dark:bg-green-500/15 dark:text-green-300",
        tone === "muted" && "bg-muted text-muted-foreground",
      )}
    >
      {children}
    </span>
  );
}

export function CoreBadge() {
  const t = useT();
  return (
    <Badge tone="core">
      <Star className="size-3 fill-current" />
      {t("projects.core")}
    </Badge>
  );
}

export function LiveBadge({ label }: { label: string }) {
  return (
    <Badge tone="live">
      <Rocket className="size-3" />
      {label}
    </Badge>
  );
}
