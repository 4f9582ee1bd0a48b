import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function SettingsPage() {
  const t = useT();
  return <ScreenPlaceholder title={t("settings.title")} />;
}
