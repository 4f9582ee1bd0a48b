import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function AnalysisPage() {
  const t = useT();
  return <ScreenPlaceholder title={t("analysis.title")} />;
}
