import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { ChevronDown, ChevronRight, FolderPlus } from "lucide-react";
import type { MoveDirection, Project, ProjectInput } from "../../api/types";
import { errorText } from "../../api/invoke";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { useT } from "../../stores/localeStore";
import { useProjectsStore } from "../../stores/projectsStore";
import { BANNER_CLASS } from "../../components/formStyles";
import { ArchivedProjectCard, OpenProjectCard } from "./ProjectCards";
import { ProjectForm } from "../../features/projects/ProjectForm";
import { LaunchDateDialog } from "../../features/projects/LaunchDateDialog";

const GRID_CLASS = "grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3";

export function ProjectsPage() {
  const t = useT();
  const navigate = useNavigate();
  const projects = useProjectsStore((s) => s.projects);
  const loadError = useProjectsStore((s) => s.error);
  const store = useProjectsStore.getState;

  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Project | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The open form shows only what its own saves were refused with.
  const [formError, setFormError] = useState<string | null>(null);
  const [archivedUnfolded, setArchivedUnfolded] = useState(false);
  const [reactivating, setReactivating] = useState<Project | null>(null);
  const [launching, setLaunching] = useState<Project | null>(null);

  useEffect(() => {
    void useProjectsStore.getState().load(true);
  }, []);

  const open = useMemo(() => projects.filter((p) => p.status !== "archived"), [projects]);
  const archived = useMemo(() => projects.filter((p) => p.status === "archived"), [projects]);

  /** Runs one change; the banner shows its failure until the next success. */
  const run = async (action: () => Promise<unknown>): Promise<boolean> => {
    try {
      await action();
      setError(null);
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };

  const openForm = (project: Project | null) => {
    setEditing(project);
    setError(null);
    setFormError(null);
    setFormOpen(true);
  };
  const closeForm = () => {
    setFormOpen(false);
    setEditing(null);
  };

  const submit = async (input: ProjectInput) => {
    try {
      await (editing ? store().update(editing.id, input) : store().create(input));
    } catch (e) {
      setError(errorText(e));
      setFormError(errorText(e));
      return;
    }
    setError(null);
    closeForm();
  };

  const move = (project: Project, direction: MoveDirection) => void run(() => store().move(project.id, direction));

  const launchButton = (project: Project) => {
    if (project.status === "live") void run(() => store().unlaunch(project.id));
    else setLaunching(project);
  };

  const confirmLaunch = (date: string) => {
    const project = launching;
    setLaunching(null);
    if (project) void run(() => store().launch(project.id, date));
  };

  const confirmReactivate = () => {
    const project = reactivating;
    setReactivating(null);
    if (project) void run(() => store().reactivate(project.id));
  };

  const banner = loadError ?? error;

  return (
    <div className="mx-auto w-full max-w-5xl space-y-6 p-8">
      <div>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <h2 className="text-2xl font-semibold">{t("projects.title")}</h2>
          <Button onClick={() => openForm(null)} data-testid="new-project" className="shrink-0 whitespace-nowrap">
            <FolderPlus className="size-4" />
            {t("common.newProject")}
          </Button>
        </div>
        <p className="mt-1 text-sm text-muted-foreground">{t("projects.hint")}</p>
      </div>

      {banner && (
        <div className={BANNER_CLASS} role="alert" data-testid="projects-error">
          {banner}
        </div>
      )}

      <div className={GRID_CLASS} data-testid="open-projects">
        {open.length === 0 ? (
          <div className="col-span-full rounded-lg border border-dashed p-8 text-center text-sm text-muted-foreground">
            {t("projects.empty")}
          </div>
        ) : (
          open.map((project, i) => (
            <OpenProjectCard
              key={project.id}
              project={project}
              first={i === 0}
              last={i === open.length - 1}
              onOpen={() => navigate(`/projects/${encodeURIComponent(project.id)}`)}
              onMove={(direction) => move(project, direction)}
              onLaunch={() => launchButton(project)}
              onEdit={() => openForm(project)}
            />
          ))
        )}
      </div>

      {archived.length > 0 && (
        <section className="space-y-4">
          <button
            type="button"
            onClick={() => setArchivedUnfolded((u) => !u)}
            aria-expanded={archivedUnfolded}
            className="flex w-full items-center gap-2 rounded-md border px-3 py-2 text-left text-sm font-medium hover:bg-accent"
            data-testid="archived-toggle"
          >
            {archivedUnfolded ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
            {t("projects.archivedSection", { count: archived.length })}
          </button>
          {archivedUnfolded && (
            <div className={GRID_CLASS} data-testid="archived-projects">
              {archived.map((project) => (
                <ArchivedProjectCard key={project.id} project={project} onReactivate={() => setReactivating(project)} />
              ))}
            </div>
          )}
        </section>
      )}

      <ProjectForm
        open={formOpen}
        title={editing ? t("common.editProject") : t("common.newProject")}
        initial={editing}
        error={formError}
        onClose={closeForm}
        onSubmit={(input) => void submit(input)}
      />
      <ConfirmDialog
        open={reactivating !== null}
        title={t("achievements.reactivateTitle")}
        description={t("achievements.reactivateConfirm", {
          name: reactivating?.name ?? "",
          status: t(reactivating?.archivedFromStatus === "live" ? "achievements.statusLive" : "achievements.statusActive"),
        })}
        confirmText={t("achievements.activate")}
        onConfirm={confirmReactivate}
        onCancel={() => setReactivating(null)}
      />
      <LaunchDateDialog open={launching !== null} onClose={() => setLaunching(null)} onConfirm={confirmLaunch} />
    </div>
  );
}
