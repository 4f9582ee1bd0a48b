import { useState } from "react";
import { IconCropDialog } from "../../features/projects/IconCropDialog";
import { cn } from "../../lib/cn";
import { useT } from "../../stores/localeStore";
import { AccountSection } from "./AccountSection";
import { AiPersonalizationTab } from "./AiPersonalizationTab";
import { CloudBackupTab } from "./CloudBackupTab";
import { DevicesTab } from "./DevicesTab";
import { OfficialAiTab } from "./OfficialAiTab";
import { ProfileCard } from "./ProfileCard";
import { PROFILE_TABS, type ProfileTabKey } from "./profileTabs";
import { SoulNotesTab } from "./SoulNotesTab";
import { useProfileFrame } from "./useProfileFrame";
import { WorkScheduleTab } from "./WorkScheduleTab";

/**
 * The personal area of the Qor edition, reached through the account button.
 * Each tab is created when chosen and dropped when left, so what was typed in
 * it goes with it; the nickname belongs to the screen and stays.
 */
export function ProfilePage() {
  const t = useT();
  const frame = useProfileFrame();
  const [tab, setTab] = useState<ProfileTabKey>("profile");
  const [cropOpen, setCropOpen] = useState(false);

  if (frame.edition === null) return null;

  const current = PROFILE_TABS.find((p) => p.key === tab) ?? PROFILE_TABS[0];
  const loggedIn = frame.edition && frame.signedIn;

  const content = () => {
    switch (tab) {
      case "profile":
        return (
          <>
            {loggedIn && <ProfileCard frame={frame} onPickAvatar={() => setCropOpen(true)} />}
            <AccountSection onAccountChange={frame.refresh} />
          </>
        );
      case "soulNotes":
        return <SoulNotesTab loggedIn={loggedIn} />;
      case "officialAi":
        return <OfficialAiTab loggedIn={loggedIn} />;
      case "aiPersonalization":
        return <AiPersonalizationTab loggedIn={loggedIn} />;
      case "workSchedule":
        return <WorkScheduleTab loggedIn={loggedIn} />;
      case "cloudBackup":
        return <CloudBackupTab loggedIn={loggedIn} />;
      case "devices":
        return <DevicesTab loggedIn={loggedIn} deviceId={frame.status?.deviceId ?? ""} />;
    }
  };

  return (
    <div className="mx-auto w-full max-w-3xl p-8">
      <h2 className="text-2xl font-semibold">{t(current.titleKey)}</h2>
      {/* Two lines of room for every subtitle, so the tab bar under it stays
          put when a tab with a one-line subtitle is chosen. */}
      <p className="mt-1 min-h-10 text-sm text-muted-foreground">{t(current.subtitleKey)}</p>

      {/* Seven English names only fit the 48 rem column in one row when set
          this tight; a narrower window still wraps them rather than hide one. */}
      <div role="tablist" className="mt-5 flex flex-wrap gap-0.5 rounded-lg border p-1">
        {PROFILE_TABS.map((p) => (
          <button
            key={p.key}
            type="button"
            role="tab"
            data-testid={`tab-${p.key}`}
            aria-selected={p.key === tab}
            onClick={() => {
              setTab(p.key);
              frame.setMessage(null);
            }}
            className={cn(
              "rounded-md px-2 py-1.5 text-[0.8125rem] whitespace-nowrap transition-colors",
              p.key === tab ? "bg-primary text-primary-foreground" : "text-muted-foreground hover:bg-accent hover:text-accent-foreground",
            )}
          >
            {t(p.titleKey)}
          </button>
        ))}
      </div>

      <div key={tab} role="tabpanel" className="mt-6 space-y-5">
        {content()}
      </div>

      <IconCropDialog
        open={cropOpen}
        onClose={() => setCropOpen(false)}
        onConfirm={(dataUrl) => {
          setCropOpen(false);
          void frame.saveAvatar(dataUrl);
        }}
      />
    </div>
  );
}
