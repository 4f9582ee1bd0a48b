import type { ReactNode } from "react";
import { ArrowDown, ArrowUp, Pencil, Rocket, RotateCcw, Undo2 } from "lucide-react";
import type { Project } from "../../api/types";
import { ProjectIcon } from "../../components/ProjectIcon";
import { formatMinutes } from "../../lib/format";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { IconButton } from "../../components/IconButton";
import { Badge, CoreBadge, LiveBadge } from "../../features/projects/ProjectBadges";

function CardHead({ project, badges }: { project: Project; badges: ReactNode }) {
  return (
    <div className="flex items-start gap-3">
      <ProjectIcon icon={project.icon} size={16} />
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 flex-wrap items-center gap-1.5">
          <span className="min-w-0 truncate font-semibold" data-testid="project-name">
            {project.name}
          </span>
          {badges}
        </div>
        {project.description !== "" && (
          <p className="mt-1 line-clamp-2 text-sm break-words text-muted-foreground">{project.description}</p>
        )}
      </div>
    </div>
  );
}

export interface OpenProjectCardProps {
  project: Project;
  first: boolean;
  last: boolean;
  onOpen: () => void;
  onMove: (direction: "up" | "down") => void;
  onLaunch: () => void;
  onEdit: () => void;
}

export function OpenProjectCard({ project, first, last, onOpen, onMove, onLaunch, onEdit }: OpenProjectCardProps) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const live = project.status === "live";
  return (
    <div className="flex flex-col rounded-lg border bg-card text-card-foreground shadow-xs" data-testid="project-card" data-project-id={project.id}>
      <button
        type="button"
        onClick={onOpen}
        title={t("projects.viewDetail")}
        // A button centres its content vertically; on a card stretched to its
        // row's height the head stays at the top and the hours at the bottom.
        className="flex flex-1 flex-col rounded-t-lg p-4 text-left hover:bg-accent/40"
        data-testid="open-project"
      >
        <CardHead
          project={project}
          badges={
            <>
              {project.isCore && <CoreBadge />}
              {live && <LiveBadge label={t("projects.live")} />}
              {project.isDefault && <Badge tone="muted">{t("projects.default")}</Badge>}
            </>
          }
        />
        <p className="mt-auto pt-3 text-sm text-muted-foreground" data-testid="project-hours-line">
          {t("common.totalWorkHours")}{" "}
          <span className="font-semibold text-foreground" data-testid="project-hours">
            {formatMinutes(project.totalScore, locale)}
          </span>
        </p>
      </button>
      <div className="flex justify-end gap-0.5 border-t px-2 py-1">
        <IconButton title={t("projects.moveUp")} onClick={() => onMove("up")} disabled={first} testId="move-up">
          <ArrowUp className="size-4" />
        </IconButton>
        <IconButton title={t("projects.moveDown")} onClick={() => onMove("down")} disabled={last} testId="move-down">
          <ArrowDown className="size-4" />
        </IconButton>
        <IconButton title={live ? t("projects.unlaunch") : t("projects.launch")} onClick={onLaunch} testId="launch">
          {live ? <Undo2 className="size-4" /> : <Rocket className="size-4" />}
        </IconButton>
        <IconButton title={t("common.edit")} onClick={onEdit} testId="edit-project">
          <Pencil className="size-4" />
        </IconButton>
      </div>
    </div>
  );
}

export function ArchivedProjectCard({ project, onReactivate }: { project: Project; onReactivate: () => void }) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  return (
    <div className="flex flex-col rounded-lg border bg-card text-card-foreground opacity-80" data-testid="archived-card" data-project-id={project.id}>
      <div className="flex flex-1 flex-col p-4">
        <CardHead project={project} badges={<Badge tone="muted">{t("detail.archived")}</Badge>} />
        <p className="mt-auto pt-3 text-sm text-muted-foreground">
          {t("achievements.cumulative")}{" "}
          <span className="font-semibold text-foreground">{formatMinutes(project.totalScore, locale)}</span>
          {project.archivedAt && <> · {t("achievements.archivedOn", { date: project.archivedAt.slice(0, 10) })}</>}
        </p>
      </div>
      <div className="flex justify-end border-t px-2 py-1">
        <button
          type="button"
          onClick={onReactivate}
          className="inline-flex items-center gap-1.5 rounded-md px-2 py-1 text-sm text-muted-foreground hover:bg-accent hover:text-foreground"
          data-testid="reactivate"
        >
          <RotateCcw className="size-4" />
          {t("detail.reactivate")}
        </button>
      </div>
    </div>
  );
}
