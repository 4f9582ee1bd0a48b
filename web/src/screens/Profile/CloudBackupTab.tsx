import { useState } from "react";
import { Cloud, CloudDownload, CloudUpload } from "lucide-react";
import { api } from "../../api/api";
import type { QorStatus } from "../../api/types";
import { Button } from "../../components/Button";
import { usePolling } from "../../lib/usePolling";
import { useAccountStore } from "../../stores/accountStore";
import { useT } from "../../stores/localeStore";
import { ActionIcon, BusyLine, Card, LoginRequired, MessageLine, useTabAction } from "./profileUi";
import { UnlockForm } from "./UnlockForm";
import { WebdavSection } from "./WebdavSection";

export const CLOUD_POLL_MS = 5000;

/** The official cloud backup, and the user's own WebDAV target under it. */
export function CloudBackupTab({ loggedIn }: { loggedIn: boolean }) {
  const t = useT();
  const [status, setStatus] = useState<QorStatus | null>(null);
  const { busy, doing, message, run } = useTabAction();

  const loadStatus = async (stillCurrent: () => boolean = () => true) => {
    let next: QorStatus | null = null;
    try {
      next = await api.qor.status();
    } catch {
      // No status counts as locked.
    }
    if (stillCurrent()) setStatus(next);
  };
  usePolling(loadStatus, CLOUD_POLL_MS, loggedIn);

  if (!loggedIn) return <LoginRequired text={t("cloudBackup.loginRequired")} />;

  const unlocked = status?.unlocked === true;
  // Only a status that says so is a locked session; without one the buttons stay off unexplained.
  const locked = status?.loggedIn === true && !unlocked;
  const unlocking = async () => {
    await loadStatus();
    useAccountStore.getState().changed();
  };
  const backUp = () =>
    void run("backup", async () => {
      const reply = await api.qor.backupNow();
      void loadStatus();
      return { kind: "ok", text: t("qor.backupDone", { size: reply.size }) };
    });
  const restore = () =>
    void run("restore", async () => {
      await api.qor.restoreLatest();
      return { kind: "ok", text: t("qor.restoreDone") };
    });

  return (
    <div className="space-y-5">
      <Card testId="cloud-card">
        <h3 className="flex items-center gap-2 text-base font-semibold">
          <Cloud className="size-4" aria-hidden />
          {t("cloudBackup.officialTitle")}
        </h3>
        <p className="mt-1 text-xs text-muted-foreground">{t("cloudBackup.officialHint")}</p>
        <p className="mt-3 min-h-5 text-sm" data-testid="cloud-account">
          {status?.email ? t("qor.loggedInAs", { email: status.email }) : ""}
        </p>
        <div className="mt-3 flex flex-wrap gap-2">
          <Button onClick={backUp} disabled={busy || !unlocked} data-testid="cloud-backup">
            <ActionIcon running={doing === "backup"} icon={CloudUpload} />
            {t("qor.backupNow")}
          </Button>
          <Button variant="outline" onClick={restore} disabled={busy || !unlocked} data-testid="cloud-restore">
            <ActionIcon running={doing === "restore"} icon={CloudDownload} />
            {t("qor.restoreLatest")}
          </Button>
        </div>
        {locked && (
          <div className="mt-4 border-t pt-4">
            <UnlockForm onUnlocked={unlocking} disabled={busy} />
          </div>
        )}
        <div className="mt-3 space-y-1">
          <MessageLine message={message} testId="cloud-message" />
          <BusyLine busy={busy} />
        </div>
      </Card>
      <WebdavSection unlocked={unlocked} locked={locked} e2e={status === null ? null : status.e2e} />
    </div>
  );
}
