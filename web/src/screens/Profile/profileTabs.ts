// The Profile screen's tabs, in their order; each tab's label and the
// screen's heading share the title key.
export type ProfileTabKey =
  | "profile"
  | "soulNotes"
  | "officialAi"
  | "aiPersonalization"
  | "workSchedule"
  | "cloudBackup"
  | "devices";

export interface ProfileTab {
  key: ProfileTabKey;
  titleKey: string;
  subtitleKey: string;
}

export const PROFILE_TABS: readonly ProfileTab[] = [
  { key: "profile", titleKey: "profile.title", subtitleKey: "profile.subtitle" },
  { key: "soulNotes", titleKey: "soulNotes.title", subtitleKey: "soulNotes.subtitle" },
  { key: "officialAi", titleKey: "aiOfficial.title", subtitleKey: "aiOfficial.subtitle" },
  { key: "aiPersonalization", titleKey: "aiPersonalization.title", subtitleKey: "aiPersonalization.subtitle" },
  { key: "workSchedule", titleKey: "workSchedule.title", subtitleKey: "workSchedule.subtitle" },
  { key: "cloudBackup", titleKey: "cloudBackup.title", subtitleKey: "cloudBackup.subtitle" },
  { key: "devices", titleKey: "devices.title", subtitleKey: "devices.subtitle" },
];
