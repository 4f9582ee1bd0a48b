import type { ProjectScore } from "../../api/types";
import { ProjectIcon } from "../../components/ProjectIcon";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { ProjectChart } from "./ProjectChart";
import { useBoxSize } from "./useBoxSize";

/** The week's score per project: a bar chart over a list, highest score first. */
export function ProjectBreakdown({ entries }: { entries: readonly ProjectScore[] }) {
  const t = useT();
  const chartBox = useBoxSize<HTMLDivElement>();
  return (
    <section className="rounded-lg border bg-card p-4" data-testid="project-breakdown">
      <h3 className="mb-3 text-sm font-semibold">{t("analysis.byProject")}</h3>
      <div className="h-48 w-full">
        {/* The chart is sized to this box before it is first painted, so it
            appears together with the rest of the screen. */}
        <div className="relative size-full">
          <div ref={chartBox.ref} className="absolute inset-0 overflow-hidden">
            <ProjectChart entries={entries} width={chartBox.size.width} height={chartBox.size.height} />
          </div>
        </div>
      </div>
      <ul className="mt-3 space-y-1" data-testid="project-scores">
        {entries.map((p) => (
          <li key={p.projectId} className="flex items-center gap-2 text-sm">
            <ProjectIcon icon={p.projectIcon || "📁"} size={5} />
            <span className="min-w-0 flex-1 truncate">{p.projectName}</span>
            <span className="shrink-0 text-xs text-muted-foreground">{t("common.items", { count: p.taskCount })}</span>
            <span className="min-w-14 shrink-0 text-right tabular-nums whitespace-nowrap">
              {formatScore(p.score)} {t("common.scoreUnit")}
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}
