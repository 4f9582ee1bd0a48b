import { useEffect, useState } from "react";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { useT } from "../stores/localeStore";
import { runDailyCheck } from "./dailyCheck";
import { useUpdaterStore } from "./updaterStore";

let ranThisPage = false;

/**
 * Runs the daily automatic update check once per page load (the root mounts
 * it when the language is ready) and asks before downloading what it found.
 * Declining only closes the dialog: Settings still offers the update.
 */
export function DailyUpdateCheck() {
  const t = useT();
  const [open, setOpen] = useState(false);
  const version = useUpdaterStore((s) => s.availableVersion);

  useEffect(() => {
    if (ranThisPage) return;
    ranThisPage = true;
    void runDailyCheck().then((found) => {
      if (found) setOpen(true);
    });
  }, []);

  return (
    <ConfirmDialog
      open={open}
      title={t("update.autoTitle")}
      description={t("update.autoPrompt", { version: version ?? "" })}
      confirmText={t("update.downloadNow")}
      onConfirm={() => {
        setOpen(false);
        void useUpdaterStore.getState().download();
      }}
      onCancel={() => setOpen(false)}
    />
  );
}
