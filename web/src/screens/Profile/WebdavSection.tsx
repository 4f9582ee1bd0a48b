import { useEffect, useId, useState } from "react";
import { CloudDownload, CloudUpload, Plug } from "lucide-react";
import { api } from "../../api/api";
import type { WebdavConfigData } from "../../api/types";
import { Button } from "../../components/Button";
import { INPUT_CLASS, LABEL_CLASS } from "../../components/formStyles";
import { translateError } from "../../i18n/translate";
import { cn } from "../../lib/cn";
import { useStableCallback } from "../../lib/useStableCallback";
import { useT } from "../../stores/localeStore";
import { lastSuccessDate } from "./profileFormat";
import { ActionIcon, BusyLine, Card, MessageLine, useTabAction } from "./profileUi";

export const EMPTY_WEBDAV_CONFIG: WebdavConfigData = { enabled: false, url: "", username: "", password: "", lastSuccessAt: null };

/**
 * The user's own WebDAV target. Its backups are sealed with the account's
 * end-to-end key, so an account without end-to-end encryption (`e2e` false)
 * cannot back up or restore here, and the card says so. Backup and restore
 * also say why they are off when the session is locked (`locked`; the
 * password field is in the card above) or WebDAV backup is turned off.
 */
export function WebdavSection({ unlocked, locked = false, e2e }: { unlocked: boolean; locked?: boolean; e2e: boolean | null }) {
  const t = useT();
  const ids = useId();
  const [config, setConfig] = useState<WebdavConfigData | null>(null);
  const [testing, setTesting] = useState(false);
  const { busy, doing, message, setMessage, run } = useTabAction();

  const load = useStableCallback(async () => {
    try {
      setConfig((await api.qor.getWebdavConfig()) ?? null);
    } catch {
      setConfig(null);
    }
  });
  useEffect(() => {
    void load();
  }, [load]);

  const form = config ?? EMPTY_WEBDAV_CONFIG;
  const edit = (change: Partial<WebdavConfigData>) => setConfig({ ...(config ?? EMPTY_WEBDAV_CONFIG), ...change });
  const needsE2e = e2e === false;

  const save = () => {
    if (!config) return;
    void run("save", async () => {
      await api.qor.setWebdavConfig(config);
      await load();
      return { kind: "ok", text: t("webdav.saved") };
    });
  };

  // A test has its own flag: a save, backup or restore may start while it runs.
  const test = async () => {
    if (!config || testing || busy) return;
    setTesting(true);
    setMessage(null);
    try {
      await api.qor.testWebdav(config);
      setMessage({ kind: "ok", text: t("webdav.testOk") });
    } catch (e) {
      setMessage({ kind: "err", text: translateError(t, e) });
    } finally {
      setTesting(false);
    }
  };

  const backUp = () =>
    void run("backup", async () => {
      await api.qor.webdavBackupNow();
      await load();
      return { kind: "ok", text: t("webdav.backupDone") };
    });
  const restore = () =>
    void run("restore", async () => {
      await api.qor.webdavRestoreLatest();
      return { kind: "ok", text: t("webdav.restoreDone") };
    });

  const transferOff = busy || !unlocked || !form.enabled || needsE2e;
  // The missing end-to-end encryption is told at the top of the card already.
  const whyOff = needsE2e ? null : locked ? t("qor.lockedHint") : config && !form.enabled ? t("errors.webdav.disabled") : null;

  return (
    <Card testId="webdav-card">
      <h3 className="text-base font-semibold">{t("webdav.title")}</h3>
      <p className="mt-1 text-xs text-muted-foreground">{t("webdav.hint")}</p>
      {needsE2e && (
        <p className="mt-3 rounded-md border border-amber-500/40 bg-amber-500/10 p-2 text-xs text-amber-700 dark:text-amber-300" data-testid="webdav-needs-e2e">
          {t("webdav.needsE2e")}
        </p>
      )}

      <form
        noValidate
        className="mt-4 space-y-4"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <label className="flex items-start gap-2 text-sm">
          <input type="checkbox" className="mt-1 accent-primary" checked={form.enabled} disabled={busy} onChange={(e) => edit({ enabled: e.target.checked })} data-testid="webdav-enabled" />
          <span>
            {t("webdav.enabled")}
            <span className="block text-xs text-muted-foreground">{t("webdav.enabledHint")}</span>
          </span>
        </label>

        <div className={cn("space-y-3", !form.enabled && "pointer-events-none opacity-50")} data-testid="webdav-fields">
          <div>
            <label className={LABEL_CLASS} htmlFor={`${ids}-url`}>
              {t("webdav.url")}
            </label>
            <input id={`${ids}-url`} name="url" className={INPUT_CLASS} value={form.url} placeholder={t("webdav.urlPlaceholder")} autoComplete="off" onChange={(e) => edit({ url: e.target.value })} />
          </div>
          <div className="grid gap-3 sm:grid-cols-2">
            <div>
              <label className={LABEL_CLASS} htmlFor={`${ids}-user`}>
                {t("webdav.username")}
              </label>
              <input id={`${ids}-user`} name="username" className={INPUT_CLASS} value={form.username} autoComplete="off" onChange={(e) => edit({ username: e.target.value })} />
            </div>
            <div>
              <label className={LABEL_CLASS} htmlFor={`${ids}-password`}>
                {t("webdav.password")}
              </label>
              <input
                id={`${ids}-password`}
                name="password"
                type="password"
                className={INPUT_CLASS}
                value={form.password}
                autoComplete="off"
                onChange={(e) => edit({ password: e.target.value })}
              />
            </div>
          </div>
          <p className="text-xs text-muted-foreground">{t("webdav.passwordNote")}</p>
        </div>

        <div className="flex flex-wrap gap-2">
          <Button type="submit" disabled={busy || !config} data-testid="webdav-save">
            <ActionIcon running={doing === "save"} />
            {t("webdav.save")}
          </Button>
          <Button variant="outline" onClick={() => void test()} disabled={testing || busy || !config} data-testid="webdav-test">
            <ActionIcon running={testing} icon={Plug} />
            {testing ? t("common.testing") : t("webdav.test")}
          </Button>
        </div>
      </form>

      <div className="mt-4 flex flex-wrap items-center gap-2 border-t pt-4">
        <Button onClick={backUp} disabled={transferOff} data-testid="webdav-backup">
          <ActionIcon running={doing === "backup"} icon={CloudUpload} />
          {t("webdav.backupNow")}
        </Button>
        <Button variant="outline" onClick={restore} disabled={transferOff} data-testid="webdav-restore">
          <ActionIcon running={doing === "restore"} icon={CloudDownload} />
          {t("webdav.restore")}
        </Button>
        <span className="text-xs text-muted-foreground" data-testid="webdav-last-success">
          {form.lastSuccessAt ? t("webdav.lastSuccess", { date: lastSuccessDate(form.lastSuccessAt) }) : t("webdav.neverSuccess")}
        </span>
      </div>
      {whyOff && (
        <p className="mt-2 text-xs text-amber-600 dark:text-amber-400" data-testid="webdav-why-off">
          {whyOff}
        </p>
      )}
      <div className="mt-3 space-y-1">
        <MessageLine message={message} testId="webdav-message" />
        <BusyLine busy={busy} />
      </div>
    </Card>
  );
}
