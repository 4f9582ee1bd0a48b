import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis, type XAxisTickContentProps } from "recharts";
import type { ProjectScore } from "../../api/types";
import { ProjectIcon } from "../../components/ProjectIcon";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { fitLabel } from "./chartLabels";

const AXIS_TICK = { fontSize: 12, fill: "var(--muted-foreground)" };
const TOOLTIP_BOX = {
  background: "var(--card)",
  color: "var(--card-foreground)",
  border: "1px solid var(--border)",
  borderRadius: 8,
  fontSize: 12,
};
const TOOLTIP_TEXT = { color: "var(--card-foreground)" };

/** A project name under its bar, cut to the bar's slot; the full name is its tooltip. */
function NameTick({ x, y, payload, width, visibleTicksCount }: XAxisTickContentProps) {
  const name = String(payload.value ?? "");
  const slot = Number(width) / Math.max(1, visibleTicksCount);
  return (
    <text x={Number(x)} y={Number(y)} dy={12} textAnchor="middle" fontSize={12} fill="var(--muted-foreground)">
      <title>{name}</title>
      {fitLabel(name, slot - 8)}
    </text>
  );
}

/** The week's score per project: a bar chart over a list, highest score first. */
export function ProjectBreakdown({ entries }: { entries: readonly ProjectScore[] }) {
  const t = useT();
  return (
    <section className="rounded-lg border bg-card p-4" data-testid="project-breakdown">
      <h3 className="mb-3 text-sm font-semibold">{t("analysis.byProject")}</h3>
      <div className="h-48 w-full">
        <ResponsiveContainer width="100%" height="100%">
          <BarChart data={entries as ProjectScore[]} margin={{ top: 4, right: 8, left: -16, bottom: 0 }}>
            <CartesianGrid strokeDasharray="3 3" stroke="var(--border)" />
            <XAxis dataKey="projectName" interval={0} tick={NameTick} stroke="var(--muted-foreground)" />
            <YAxis tick={AXIS_TICK} stroke="var(--muted-foreground)" />
            <Tooltip
              cursor={{ fill: "var(--accent)" }}
              contentStyle={TOOLTIP_BOX}
              labelStyle={TOOLTIP_TEXT}
              itemStyle={TOOLTIP_TEXT}
              formatter={(value) => [formatScore(Number(value)), t("common.scoreUnit")]}
            />
            <Bar dataKey="score" fill="#4f46e5" radius={[4, 4, 0, 0]} maxBarSize={48} />
          </BarChart>
        </ResponsiveContainer>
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
