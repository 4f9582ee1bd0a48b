import { Trophy } from "lucide-react";
import type { AchievementView } from "../../api/types";
import { AchievementBadge } from "../../badges/AchievementBadge";
import { cn } from "../../lib/cn";
import { formatDateTime } from "../../lib/dates";
import { useT } from "../../stores/localeStore";
import { formatProgressValue, progressPercent } from "./achievementFormat";

/** One system achievement: its badge, texts and unlock date or progress. */
export function AchievementCard({ item }: { item: AchievementView }) {
  const t = useT();
  const unlocked = item.unlockedAt !== null && item.unlockedAt !== undefined;
  const progress = item.progress;

  return (
    <div
      data-achievement={item.id}
      data-unlocked={unlocked ? "true" : "false"}
      className={cn(
        "rounded-lg border p-4",
        unlocked
          ? "border-emerald-300 bg-emerald-50/70 dark:border-emerald-500/30 dark:bg-emerald-500/10"
          : "bg-card",
      )}
    >
      <div className="flex items-start gap-3">
        <AchievementBadge id={item.id} unlocked={unlocked} size={48} fallback={item.icon} />
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1.5">
            <span className={cn("truncate font-medium", !unlocked && "text-muted-foreground")}>
              {t(`achievements.sys.${item.id}.name`)}
            </span>
            {unlocked && (
              <Trophy role="img" aria-label="unlocked" className="size-3.5 shrink-0 text-emerald-600 dark:text-emerald-400" />
            )}
          </div>
          <p className="mt-0.5 text-xs text-muted-foreground">{t(`achievements.sys.${item.id}.desc`)}</p>
          {unlocked ? (
            <p className="mt-1.5 text-xs text-emerald-700 dark:text-emerald-400">
              {/* An unreadable stored time is shown as stored rather than dropped. */}
              {t("achievements.unlockedOn", { date: formatDateTime(item.unlockedAt, "yyyy-MM-dd") || item.unlockedAt! })}
            </p>
          ) : progress ? (
            <>
              <p className="mt-1.5 text-xs text-muted-foreground">
                {t(`achievements.progress.${item.kind}`, {
                  current: formatProgressValue(item.kind, progress.current),
                  target: formatProgressValue(item.kind, progress.target),
                })}
              </p>
              <div className="mt-1 h-1.5 w-full overflow-hidden rounded-full bg-muted" role="presentation">
                <div
                  className="h-full rounded-full bg-primary/70"
                  data-testid="progress-fill"
                  style={{ width: `${progressPercent(progress.current, progress.target)}%` }}
                />
              </div>
            </>
          ) : (
            <p className="mt-1.5 text-xs text-muted-foreground">{t("achievements.progress.binary")}</p>
          )}
        </div>
      </div>
    </div>
  );
}
