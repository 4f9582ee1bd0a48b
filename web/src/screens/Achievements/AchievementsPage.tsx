import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function AchievementsPage() {
  const t = useT();
  return <ScreenPlaceholder title={t("achievements.title")} />;
}
