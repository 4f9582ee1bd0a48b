import { Select } from "../../components/Select";
import type { LanguageMode } from "../../i18n/translate";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { useThemeStore, type Theme } from "../../stores/themeStore";
import { UpdateSection } from "../../updater/UpdateSection";
import { AiProviderCard } from "./AiProviderCard";
import { DataCard } from "./DataCard";
import { SettingsCard } from "./SettingsCard";

export function SettingsPage() {
  const t = useT();
  const mode = useLocaleStore((s) => s.mode);
  const theme = useThemeStore((s) => s.theme);

  return (
    <div className="mx-auto w-full max-w-3xl space-y-5 p-8">
      <h2 className="text-2xl font-semibold">{t("settings.title")}</h2>

      <SettingsCard title={t("settings.languageTitle")} hint={t("settings.languageHint")} testId="language-card">
        <Select<LanguageMode>
          value={mode}
          onChange={(m) => void useLocaleStore.getState().setMode(m)}
          options={[
            { value: "auto", label: t("settings.languageAuto") },
            { value: "en", label: t("settings.languageEn") },
            { value: "zh-CN", label: t("settings.languageZh") },
          ]}
        />
      </SettingsCard>

      <SettingsCard title={t("settings.themeTitle")} hint={t("settings.themeHint")} testId="theme-card">
        <Select<Theme>
          value={theme}
          onChange={(m) => useThemeStore.getState().setTheme(m)}
          options={[
            { value: "light", label: t("theme.light") },
            { value: "dark", label: t("theme.dark") },
          ]}
        />
      </SettingsCard>

      <AiProviderCard />
      <DataCard />
      <UpdateSection />

      <p className="pt-2 text-center text-xs text-muted-foreground">{t("brand.footer")}</p>
    </div>
  );
}
