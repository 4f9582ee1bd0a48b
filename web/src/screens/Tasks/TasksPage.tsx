import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function TasksPage() {
  const t = useT();
  return <ScreenPlaceholder title={t("tasks.title")} />;
}
