import { ScreenPlaceholder } from "../../components/ScreenPlaceholder";
import { useT } from "../../stores/localeStore";

export function ProfilePage() {
  const t = useT();
  return <ScreenPlaceholder title={t("profile.title")} />;
}
