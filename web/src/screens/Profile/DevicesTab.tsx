import { useEffect, useState } from "react";
import { Globe, Monitor, RefreshCw, Trash2 } from "lucide-react";
import { api } from "../../api/api";
import type { Device } from "../../api/types";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { translateError, type Translate } from "../../i18n/translate";
import { cn } from "../../lib/cn";
import { useStableCallback } from "../../lib/useStableCallback";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { formatDeviceDate } from "./profileFormat";
import { ActionIcon, Card, LoginRequired, MessageLine, type TabMessage } from "./profileUi";

function platformLabel(t: Translate, platform: string): string {
  if (platform === "web") return t("devices.platformWeb");
  if (platform === "desktop") return t("devices.platformDesktop");
  return platform;
}

/** The account's signed-in devices; any but this one can be revoked. */
export function DevicesTab({ loggedIn, deviceId }: { loggedIn: boolean; deviceId: string }) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const [devices, setDevices] = useState<Device[] | null>(null);
  const [loading, setLoading] = useState(true);
  const [revoking, setRevoking] = useState(false);
  const [message, setMessage] = useState<TabMessage | null>(null);
  const [pending, setPending] = useState<Device | null>(null);

  const load = useStableCallback(async () => {
    if (!loggedIn) {
      setDevices(null);
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      const reply = await api.qor.listDevices();
      setDevices(Array.isArray(reply?.devices) ? reply.devices : null);
    } catch {
      setDevices(null);
    }
    setLoading(false);
  });
  useEffect(() => {
    void load();
  }, [loggedIn, load]);

  if (!loggedIn) return <LoginRequired text={t("devices.loginRequired")} />;

  const revoke = async () => {
    const device = pending;
    if (!device || revoking) return;
    setRevoking(true);
    setMessage(null);
    try {
      await api.qor.revokeDevice(device.id);
      setPending(null);
      setMessage({ kind: "ok", text: t("devices.revokeDone") });
      void load();
    } catch (e) {
      setPending(null);
      setMessage({ kind: "err", text: translateError(t, e) });
    } finally {
      setRevoking(false);
    }
  };

  const isCurrent = (d: Device) => deviceId !== "" && d.id === deviceId;

  return (
    <Card testId="devices-card">
      <div className="flex items-center justify-between gap-3">
        <h3 className="text-base font-semibold">{t("devices.listTitle")}</h3>
        <Button variant="outline" onClick={() => void load()} disabled={loading || revoking} data-testid="devices-refresh">
          <RefreshCw className={cn("size-4", loading && "animate-spin")} aria-hidden />
          {t("devices.refresh")}
        </Button>
      </div>

      <div className="mt-3">
        {loading ? (
          <p className="text-sm text-muted-foreground">{t("common.loading")}</p>
        ) : devices === null ? (
          <p className="text-sm text-muted-foreground" data-testid="devices-unavailable">
            {t("devices.unavailable")}
          </p>
        ) : (
          <ul className="divide-y" data-testid="device-list">
            {devices.map((d) => (
              <li key={d.id} className="flex items-center gap-3 py-3" data-testid="device-row">
                <span className="flex size-9 shrink-0 items-center justify-center rounded-md bg-muted text-muted-foreground">
                  {d.platform === "web" ? <Globe className="size-4" aria-hidden /> : <Monitor className="size-4" aria-hidden />}
                </span>
                <div className="min-w-0 flex-1">
                  <p className="flex min-w-0 items-center gap-2 text-sm font-medium">
                    <span className="truncate">{d.name}</span>
                    {isCurrent(d) && (
                      <span className="shrink-0 rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary" data-testid="current-badge">
                        {t("devices.currentBadge")}
                      </span>
                    )}
                  </p>
                  <p className="mt-0.5 flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-muted-foreground">
                    <span className="rounded border px-1.5">{platformLabel(t, d.platform)}</span>
                    <span>{t("devices.firstSeen", { date: formatDeviceDate(d.createdAt, locale) })}</span>
                    <span>{t("devices.lastActive", { date: formatDeviceDate(d.lastSeenAt, locale) })}</span>
                  </p>
                </div>
                {!isCurrent(d) && (
                  <Button
                    variant="destructiveOutline"
                    onClick={() => {
                      setMessage(null);
                      setPending(d);
                    }}
                    disabled={revoking}
                    data-testid="device-revoke"
                  >
                    <ActionIcon running={revoking && pending?.id === d.id} icon={Trash2} />
                    {t("devices.revoke")}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        )}
      </div>

      <div className="mt-3">
        <MessageLine message={message} testId="devices-message" />
      </div>
      <p className="mt-4 border-t pt-3 text-xs text-muted-foreground">{t("devices.limitHint")}</p>

      <ConfirmDialog
        open={pending !== null}
        title={t("devices.revokeConfirmTitle")}
        description={t("devices.revokeConfirmText", { name: pending?.name ?? "" })}
        confirmText={t("devices.revoke")}
        danger
        onConfirm={() => void revoke()}
        onCancel={() => setPending(null)}
      />
    </Card>
  );
}
