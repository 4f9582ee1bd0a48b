import type { Project, ProjectInput } from "../../api/types";
import { isImageIcon } from "../../lib/icons";
import { DEFAULT_PROJECT_ICON } from "./projectIconPresets";

export interface ProjectFormFields {
  name: string;
  emoji: string;
  /** A data URL or image path; null while an emoji is the icon. */
  customImage: string | null;
  description: string;
}

/** The fields a form opens with: an image icon goes to the custom image, anything else is the emoji. */
export function initialProjectFields(initial: Project | null | undefined): ProjectFormFields {
  const icon = initial?.icon;
  const image = icon !== undefined && isImageIcon(icon);
  return {
    name: initial?.name ?? "",
    emoji: image ? DEFAULT_PROJECT_ICON : (icon ?? DEFAULT_PROJECT_ICON),
    customImage: image ? icon! : null,
    description: initial?.description ?? "",
  };
}

export const currentIcon = (f: ProjectFormFields) => f.customImage ?? f.emoji;

/** The input the form submits, or null while the name is blank. The description goes as typed. */
export function projectInputFromFields(f: ProjectFormFields): ProjectInput | null {
  const name = f.name.trim();
  if (name === "") return null;
  return { name, icon: currentIcon(f), description: f.description };
}
