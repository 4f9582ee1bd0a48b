import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function ProjectsPage() {
  const t = useT();
  return <ScreenPlaceholder title={t("projects.title")} />;
}
