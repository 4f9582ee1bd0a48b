import { useEffect, useState } from "react";
import { Trophy } from "lucide-react";
import { api } from "../../api/api";
import type { AchievementView } from "../../api/types";
import { useProjectsStore } from "../../stores/projectsStore";
import { useT } from "../../stores/localeStore";
import { AchievementCard } from "./AchievementCard";
import { LaunchedProjectCard } from "./LaunchedProjectCard";
import { groupByCategory } from "./achievementFormat";

const GRID = "grid grid-cols-1 md:grid-cols-2 xl:grid-cols-3";

export function AchievementsPage() {
  const t = useT();
  const projects = useProjectsStore((s) => s.projects);
  const loadProjects = useProjectsStore((s) => s.load);
  const [achievements, setAchievements] = useState<AchievementView[]>([]);

  // Each visit reads afresh; a failed list simply leaves the section empty.
  useEffect(() => {
    let current = true;
    void loadProjects(false);
    api.achievements.get().then(
      (list) => {
        if (current && Array.isArray(list)) setAchievements(list);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [loadProjects]);

  const launched = projects.filter((p) => p.status === "live");
  const unlockedCount = achievements.filter((a) => a.unlockedAt !== null && a.unlockedAt !== undefined).length;

  return (
    <div className="mx-auto w-full max-w-5xl p-8">
      <h1 className="text-2xl font-semibold">{t("achievements.title")}</h1>

      <section className="mt-6">
        <h2 className="text-lg font-semibold">{t("achievements.personal")}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{t("achievements.subtitle")}</p>
        <div className={`${GRID} mt-4 gap-4`}>
          {launched.length === 0 ? (
            <div className="col-span-full flex flex-col items-center gap-3 rounded-lg border border-dashed p-10 text-center text-sm text-muted-foreground">
              <Trophy className="size-8" />
              {t("achievements.empty")}
            </div>
          ) : (
            launched.map((p) => <LaunchedProjectCard key={p.id} project={p} />)
          )}
        </div>
      </section>

      <section className="mt-10">
        <div className="flex items-baseline justify-between gap-4">
          <h2 className="text-lg font-semibold">{t("achievements.system")}</h2>
          <span className="text-sm text-muted-foreground" data-testid="unlocked-count">
            {t("achievements.unlockedCount", { unlocked: unlockedCount, total: achievements.length })}
          </span>
        </div>
        <p className="mt-1 text-sm text-muted-foreground">{t("achievements.systemSubtitle")}</p>
        {groupByCategory(achievements).map((group) => (
          <div key={group.category} className="mt-6" data-category={group.category}>
            <h3 className="mb-3 text-xs font-semibold tracking-widest text-muted-foreground uppercase">
              {t(`achievements.cat.${group.category}`)}
            </h3>
            <div className={`${GRID} gap-3`}>
              {group.items.map((item) => (
                <AchievementCard key={item.id} item={item} />
              ))}
            </div>
          </div>
        ))}
      </section>
    </div>
  );
}
