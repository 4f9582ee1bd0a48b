import { useEffect, useState, type FormEvent } from "react";
import { ImagePlus } from "lucide-react";
import type { Project, ProjectInput } from "../../api/types";
import { Modal } from "../../components/Modal";
import { Button } from "../../components/Button";
import { ProjectIcon } from "../../components/ProjectIcon";
import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
import { FORM_ERROR_CLASS, FORM_FIELDS_CLASS, INPUT_CLASS, LABEL_CLASS, TEXTAREA_CLASS } from "../Tasks/formStyles";
import { PROJECT_ICON_PRESETS } from "./projectIconPresets";
import { currentIcon, initialProjectFields, projectInputFromFields, type ProjectFormFields } from "./projectFormFields";
import { IconCropDialog } from "./IconCropDialog";

export interface ProjectFormProps {
  open: boolean;
  title: string;
  initial: Project | null;
  error: string | null;
  onClose: () => void;
  onSubmit: (input: ProjectInput) => void;
}

/** New or edit project. It never closes itself: the caller does on success. */
export function ProjectForm({ open, title, initial, error, onClose, onSubmit }: ProjectFormProps) {
  const t = useT();
  const [fields, setFields] = useState<ProjectFormFields>(() => initialProjectFields(initial));
  const [cropOpen, setCropOpen] = useState(false);

  useEffect(() => {
    if (!open) return;
    setFields(initialProjectFields(initial));
    setCropOpen(false);
  }, [open, initial]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const input = projectInputFromFields(fields);
    if (input) onSubmit(input);
  };

  const icon = currentIcon(fields);
  return (
    <Modal open={open} onClose={onClose} title={title} className="max-w-lg">
      <form onSubmit={submit} className="space-y-4" data-testid="project-form">
        <div className={FORM_FIELDS_CLASS}>
          <div>
            <label className={LABEL_CLASS} htmlFor="project-form-name">
              {t("projectForm.name")}
            </label>
            <input
              id="project-form-name"
              name="name"
              autoFocus
              className={INPUT_CLASS}
              placeholder={t("projectForm.namePlaceholder")}
              value={fields.name}
              onChange={(e) => setFields((f) => ({ ...f, name: e.target.value }))}
            />
          </div>
          <div>
            <div className="mb-1.5 flex items-center justify-between gap-2">
              <span className="text-sm font-medium">{t("projectForm.icon")}</span>
              <button
                type="button"
                onClick={() => setCropOpen(true)}
                className="inline-flex items-center gap-1 rounded-md px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-accent hover:text-foreground"
                data-testid="upload-custom-icon"
              >
                <ImagePlus className="size-3.5" />
                {t("projectForm.uploadCustom")}
              </button>
            </div>
            <div className="grid grid-cols-8 gap-1.5">
              {PROJECT_ICON_PRESETS.map((preset) => {
                const selected = fields.customImage === null && fields.emoji === preset;
                return (
                  <button
                    key={preset}
                    type="button"
                    aria-pressed={selected}
                    data-preset={preset}
                    onClick={() => setFields((f) => ({ ...f, emoji: preset, customImage: null }))}
                    className={cn(
                      "flex aspect-square items-center justify-center rounded-md text-2xl leading-none transition-colors hover:bg-accent",
                      selected && "bg-primary/10 ring-2 ring-primary",
                    )}
                  >
                    {preset}
                  </button>
                );
              })}
            </div>
          </div>
          <div>
            <span className={LABEL_CLASS}>{t("projectForm.currentIcon")}</span>
            <div className="flex items-center gap-2 rounded-md border px-3 py-2" data-testid="current-icon">
              <ProjectIcon icon={icon} size={6} />
              {fields.customImage !== null && (
                <span className="text-xs text-muted-foreground">{t("projectForm.customImage")}</span>
              )}
            </div>
          </div>
          <div>
            <label className={LABEL_CLASS} htmlFor="project-form-description">
              {t("projectForm.description")}
            </label>
            <textarea
              id="project-form-description"
              name="description"
              rows={5}
              className={TEXTAREA_CLASS}
              placeholder={t("projectForm.descriptionPlaceholder")}
              value={fields.description}
              onChange={(e) => setFields((f) => ({ ...f, description: e.target.value }))}
            />
          </div>
        </div>
        {error && (
          <p className={FORM_ERROR_CLASS} role="alert">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="submit" disabled={fields.name.trim() === ""}>
            {t("common.save")}
          </Button>
        </div>
      </form>
      <IconCropDialog
        open={cropOpen}
        onClose={() => setCropOpen(false)}
        onConfirm={(dataUrl) => {
          setFields((f) => ({ ...f, customImage: dataUrl }));
          setCropOpen(false);
        }}
      />
    </Modal>
  );
}
