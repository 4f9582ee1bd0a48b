import { Archive, CalendarClock, Pencil, Rocket, Star, StarOff, Trash2, Undo2 } from "lucide-react";
import type { Project } from "../../api/types";
import { IconButton } from "../../components/IconButton";
import { Badge, CoreBadge, LiveBadge } from "../../features/projects/ProjectBadges";
import { Button } from "../../components/Button";
import { ProjectIcon } from "../../components/ProjectIcon";
import { formatScore } from "../../lib/format";
import { useT } from "../../stores/localeStore";

export interface DetailHeaderProps {
  project: Project;
  onToggleCore: () => void;
  onEdit: () => void;
  onLaunchButton: () => void;
  onEditLaunchDate: () => void;
  onArchive: () => void;
  onReactivate: () => void;
  onDelete: () => void;
}

/** The project's icon, name, badges and totals, with the actions its state allows. */
export function DetailHeader(props: DetailHeaderProps) {
  const { project } = props;
  const t = useT();
  const launched = project.status === "live";
  const archived = project.status === "archived";
  const editable = !archived;

  return (
    <header className="flex flex-wrap items-start gap-4" data-testid="detail-header">
      <ProjectIcon icon={project.icon} size={10} />
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 flex-wrap items-center gap-2">
          <h2 className="min-w-0 truncate text-2xl font-semibold" data-testid="detail-name">
            {project.name}
          </h2>
          {project.isCore && <CoreBadge />}
          {archived && <Badge tone="muted">{t("detail.archived")}</Badge>}
          {launched && <LiveBadge label={t("detail.live")} />}
        </div>
        {project.description !== "" && (
          <p className="mt-1 text-sm break-words whitespace-pre-wrap text-muted-foreground">{project.description}</p>
        )}
        <p className="mt-1 text-sm text-muted-foreground">
          {t("common.totalScore")}{" "}
          <span className="font-semibold text-foreground" data-testid="detail-total">
            {formatScore(project.totalScore)}
          </span>
        </p>
      </div>
      <div className="flex flex-wrap items-center justify-end gap-1">
        {editable && !project.isCore && (
          <Button variant="outline" onClick={props.onToggleCore} title={t("detail.markCoreHint")} data-testid="mark-core">
            <Star className="size-4" />
            {t("detail.markCore")}
          </Button>
        )}
        {editable && project.isCore && (
          <Button
            variant="outline"
            onClick={props.onToggleCore}
            title={t("detail.unmarkCoreHint")}
            className="border-amber-400 text-amber-700 dark:border-amber-500/60 dark:text-amber-300"
            data-testid="unmark-core"
          >
            <StarOff className="size-4" />
            {t("detail.unmarkCore")}
          </Button>
        )}
        {editable && (
          <IconButton title={t("common.editProject")} onClick={props.onEdit} testId="edit-project">
            <Pencil className="size-4" />
          </IconButton>
        )}
        {editable && (
          <IconButton
            title={launched ? t("detail.unlaunch") : t("detail.launch")}
            onClick={props.onLaunchButton}
            testId="launch"
          >
            {launched ? <Undo2 className="size-4" /> : <Rocket className="size-4" />}
          </IconButton>
        )}
        {launched && (
          <IconButton title={t("detail.editLaunchDate")} onClick={props.onEditLaunchDate} testId="edit-launch-date">
            <CalendarClock className="size-4" />
          </IconButton>
        )}
        {!archived && (
          <IconButton title={t("detail.archive")} onClick={props.onArchive} testId="archive">
            <Archive className="size-4" />
          </IconButton>
        )}
        {archived && (
          <Button onClick={props.onReactivate} data-testid="reactivate">
            {t("detail.reactivate")}
          </Button>
        )}
        {editable && (
          <IconButton
            title={t("detail.deleteProject")}
            onClick={props.onDelete}
            className="hover:bg-destructive/10 hover:text-destructive"
            testId="delete-project"
          >
            <Trash2 className="size-4" />
          </IconButton>
        )}
      </div>
    </header>
  );
}
