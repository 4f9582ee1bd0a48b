import { badgeImage } from "./badgeImages";

export interface AchievementBadgeProps {
  id: string;
  unlocked: boolean;
  /** Edge length in pixels; 48 when not given. */
  size?: number;
  /** Shown when the set has no image for the id, usually the emoji icon. */
  fallback?: string;
}

/**
 * The badge of an achievement. A locked badge carries both grey variants and
 * lets the colour mode pick one, so switching the mode needs no redraw.
 */
export function AchievementBadge({ id, unlocked, size = 48, fallback }: AchievementBadgeProps) {
  const box = { width: size, height: size };
  const colour = unlocked ? badgeImage("unlocked", id) : undefined;
  const light = unlocked ? undefined : badgeImage("locked-light", id);
  const dark = unlocked ? undefined : badgeImage("locked-dark", id);

  if (unlocked ? !colour : !light || !dark) {
    return (
      <span
        className="inline-flex shrink-0 items-center justify-center font-emoji text-2xl leading-none"
        style={{ ...box, fontSize: "1.5rem", lineHeight: 1 }}
        data-badge="fallback"
      >
        {fallback || "🏆"}
      </span>
    );
  }
  if (unlocked) {
    return <img src={colour} alt="" width={size} height={size} draggable={false} className="shrink-0" style={box} data-badge="unlocked" />;
  }
  return (
    <span className="inline-block shrink-0" style={box}>
      <img src={light} alt="" width={size} height={size} draggable={false} className="block dark:hidden" style={box} data-badge="locked-light" />
      <img src={dark} alt="" width={size} height={size} draggable={false} className="hidden dark:block" style={box} data-badge="locked-dark" />
    </span>
  );
}
