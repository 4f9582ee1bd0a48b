import { Rocket } from "lucide-react";
import { useNavigate } from "react-router-dom";
import type { Project } from "../../api/types";
import { ProjectIcon } from "../../components/ProjectIcon";
import { formatDateTime } from "../../lib/dates";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";
import { daysLive, daysLiveText } from "./achievementFormat";

/** A launched project shown as a trophy; the whole card opens the project. */
export function LaunchedProjectCard({ project }: { project: Project }) {
  const t = useT();
  const navigate = useNavigate();
  const launchedAt = project.launchedAt;
  const days = launchedAt ? daysLive(launchedAt) : null;

  return (
    <button
      type="button"
      title={t("projects.viewDetail")}
      onClick={() => navigate("/projects/" + project.id)}
      data-project={project.id}
      className="flex w-full items-start gap-3 rounded-lg border bg-card p-4 text-left transition-colors hover:bg-accent/60"
    >
      <ProjectIcon icon={project.icon} size={12} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-semibold">{project.name}</span>
          <span className="inline-flex shrink-0 items-center gap-1 rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-medium text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-400">
            <Rocket className="size-3" />
            {t("achievements.statusLive")}
          </span>
        </div>
        {project.description && <p className="mt-1 line-clamp-2 text-sm text-muted-foreground">{project.description}</p>}
        <p className="mt-2 text-xs text-muted-foreground">
          {t("achievements.cumulative")} <strong className="font-semibold text-foreground">{formatScore(project.totalScore)}</strong>{" "}
          {t("common.scoreUnit")}
          {launchedAt && (
            <>
              {" · "}
              {t("achievements.launchedOn", { date: formatDateTime(launchedAt, "yyyy-MM-dd") || launchedAt })}
              {days !== null && <>{" · "}{t(...daysLiveText(days))}</>}
            </>
          )}
        </p>
      </div>
    </button>
  );
}
