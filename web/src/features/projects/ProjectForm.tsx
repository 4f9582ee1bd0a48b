import { useEffect, useState } from "react";
import { ImagePlus } from "lucide-react";
import type { Project, ProjectInput } from "../../api/types";
import { FormDialog } from "../../components/FormDialog";
import { TextAreaField, TextField } from "../../components/TextField";
import { LABEL_CLASS } from "../../components/formStyles";
import { ProjectIcon } from "../../components/ProjectIcon";
import { useT } from "../../stores/localeStore";
import { cn } from "../../lib/cn";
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

  const submit = () => {
    const input = projectInputFromFields(fields);
    if (input) onSubmit(input);
  };

  const icon = currentIcon(fields);
  return (
    <>
      <FormDialog
        open={open}
        title={title}
        testid="project-form"
        error={error}
        submitDisabled={fields.name.trim() === ""}
        onClose={onClose}
        onSubmit={submit}
      >
        <TextField
          id="project-form-name"
          label={t("projectForm.name")}
          name="name"
          placeholder={t("projectForm.namePlaceholder")}
          value={fields.name}
          onChange={(v) => setFields((f) => ({ ...f, name: v }))}
        />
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
                    "flex aspect-square items-center justify-center rounded-md font-emoji text-2xl leading-none transition-colors hover:bg-accent",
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
        <TextAreaField
          id="project-form-description"
          label={t("projectForm.description")}
          name="description"
          rows={5}
          placeholder={t("projectForm.descriptionPlaceholder")}
          value={fields.description}
          onChange={(v) => setFields((f) => ({ ...f, description: v }))}
        />
      </FormDialog>
      {/* Only while the form is up, as when it lived inside the form's dialog. */}
      {open && (
        <IconCropDialog
          open={cropOpen}
          onClose={() => setCropOpen(false)}
          onConfirm={(dataUrl) => {
            setFields((f) => ({ ...f, customImage: dataUrl }));
            setCropOpen(false);
          }}
        />
      )}
    </>
  );
}
