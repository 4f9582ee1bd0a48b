import { useT } from "../stores/localeStore";

/** The line under the brand name; shows the tagline until soul notes rotate here. */
export function SoulNoteTicker() {
  const t = useT();
  return <p className="mt-1 text-xs break-words text-muted-foreground">{t("brand.tagline")}</p>;
}
