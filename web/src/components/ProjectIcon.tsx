import { iconImageSrc, isImageIcon } from "../lib/icons";
import { cn } from "../lib/cn";

export interface ProjectIconProps {
  icon: string | null | undefined;
  /** Edge length in spacing units of 0.25 rem (4 = 1 rem); 6 when not given. */
  size?: number;
  className?: string;
}

/** A project's icon: its image, or its emoji scaled to the same box. */
export function ProjectIcon({ icon, size, className }: ProjectIconProps) {
  const text = icon ?? "";
  const edge = size ?? 6;
  if (isImageIcon(text)) {
    return (
      <img
        src={iconImageSrc(text)}
        alt=""
        draggable={false}
        data-icon="image"
        className={cn("shrink-0 rounded-md object-cover", className)}
        style={{ width: `${edge * 0.25}rem`, height: `${edge * 0.25}rem` }}
      />
    );
  }
  // Emoji: 4 px of font per spacing unit, 20 px when no size is given.
  const fontSize = size === undefined ? 20 : size * 4;
  return (
    <span
      className={cn("inline-flex shrink-0 items-center justify-center font-emoji leading-none", className)}
      style={{ fontSize: `${fontSize}px` }}
      data-icon="emoji"
    >
      {text}
    </span>
  );
}
