import { useEffect } from "react";
import { useNavigate } from "react-router-dom";
import { Trophy, X } from "lucide-react";
import { AchievementBadge } from "../badges/AchievementBadge";
import { useT } from "../stores/localeStore";
import { useToastStore, type Toast } from "../stores/toastStore";

export const TOAST_LIFETIME_MS = 5000;

function AchievementToast({ toast }: { toast: Toast }) {
  const t = useT();
  const navigate = useNavigate();
  const dismiss = useToastStore((s) => s.dismiss);

  // Each toast keeps its own timer from the moment it shows, so later pushes
  // never lengthen its life.
  useEffect(() => {
    const id = window.setTimeout(() => dismiss(toast.key), TOAST_LIFETIME_MS);
    return () => window.clearTimeout(id);
  }, [dismiss, toast.key]);

  return (
    <div
      role="status"
      onClick={() => {
        dismiss(toast.key);
        navigate("/achievements");
      }}
      className="pointer-events-auto flex w-80 cursor-pointer items-center gap-3 rounded-lg border bg-card p-3 text-card-foreground shadow-lg"
      data-testid="achievement-toast"
    >
      <AchievementBadge id={toast.id} unlocked size={32} fallback={toast.icon} />
      <div className="min-w-0 flex-1">
        <p className="flex items-center gap-1 text-xs font-semibold text-muted-foreground">
          <Trophy className="size-3" aria-hidden />
          {t("achievements.toastTitle")}
        </p>
        <p className="truncate text-sm">{t(`achievements.sys.${toast.id}.name`)}</p>
      </div>
      <button
        type="button"
        aria-label={t("achievements.toastClose")}
        onClick={(e) => {
          e.stopPropagation();
          dismiss(toast.key);
        }}
        className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
      >
        <X className="size-4" />
      </button>
    </div>
  );
}

/** The newly unlocked achievements, bottom right, oldest on top. */
export function AchievementToasts() {
  const toasts = useToastStore((s) => s.toasts);
  if (toasts.length === 0) return null;
  return (
    <div className="pointer-events-none fixed right-4 bottom-4 z-50 flex flex-col gap-2">
      {toasts.map((toast) => (
        <AchievementToast key={toast.key} toast={toast} />
      ))}
    </div>
  );
}
