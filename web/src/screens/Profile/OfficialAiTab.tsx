import { useEffect, useState } from "react";
import { api } from "../../api/api";
import type { AiQuota } from "../../api/types";
import type { Locale, Translate } from "../../i18n/translate";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { formatResetTime } from "./profileFormat";
import { Card, LoginRequired, MessageLine, useTabAction } from "./profileUi";

/** How full the quota bar is: remaining of daily, 0 to 100. */
export function quotaPercent(remaining: number, daily: number): number {
  if (daily <= 0) return 0;
  return Math.max(0, Math.min(100, (remaining / daily) * 100));
}

function QuotaDisplay({ quota, hasApiKey, t, locale }: { quota: AiQuota | null; hasApiKey: boolean; t: Translate; locale: Locale }) {
  if (quota === null) return <p className="text-sm text-muted-foreground">{t("aiOfficial.quotaUnavailable")}</p>;
  if (!quota.available) return <p className="text-sm text-muted-foreground">{t("aiOfficial.serviceUnavailable")}</p>;
  const remaining = quota.remainingCalls ?? 0;
  const daily = quota.dailyCalls ?? 0;
  let note: string;
  if (remaining > 0) note = t("aiOfficial.quotaResetNote", { time: formatResetTime(quota.resetAt ?? "", locale) });
  else note = hasApiKey ? t("aiOfficial.quotaExhaustedWithApi") : t("aiOfficial.quotaExhausted");
  return (
    <div className="space-y-2">
      <p className="text-2xl font-semibold" data-testid="quota-remaining">
        {t("aiOfficial.quotaRemaining", { remaining, daily })}
      </p>
      <div className="h-1.5 overflow-hidden rounded-full bg-muted">
        <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${quotaPercent(remaining, daily)}%` }} data-testid="quota-bar" />
      </div>
      <p className="text-xs text-muted-foreground" data-testid="quota-note">
        {note}
      </p>
    </div>
  );
}

/** The switch to the official AI service (a setting of the program, not of the account) and today's quota. */
export function OfficialAiTab({ loggedIn }: { loggedIn: boolean }) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const [official, setOfficial] = useState(false);
  const [hasApiKey, setHasApiKey] = useState(false);
  const [quota, setQuota] = useState<AiQuota | null>(null);
  const [quotaLoading, setQuotaLoading] = useState(true);
  const { busy, message, run } = useTabAction();

  // Three independent requests; their replies may arrive in any order.
  useEffect(() => {
    let alive = true;
    api.qor.getAiOfficial().then(
      (on) => alive && setOfficial(on === true),
      () => alive && setOfficial(false),
    );
    api.settings.getDeepseekConfig().then(
      (c) => alive && setHasApiKey(c?.hasApiKey === true),
      () => alive && setHasApiKey(false),
    );
    if (!loggedIn) {
      setQuota(null);
      setQuotaLoading(false);
    } else {
      setQuotaLoading(true);
      api.qor.getAiQuota().then(
        (q) => {
          if (!alive) return;
          setQuota(q ?? null);
          setQuotaLoading(false);
        },
        () => {
          if (!alive) return;
          setQuota(null);
          setQuotaLoading(false);
        },
      );
    }
    return () => {
      alive = false;
    };
  }, [loggedIn]);

  if (!loggedIn) return <LoginRequired text={t("aiOfficial.loginRequired")} />;

  const toggle = () => {
    const next = !official;
    void run("toggle", async () => {
      await api.qor.setAiOfficial(next);
      setOfficial(next);
      return { kind: "ok", text: t("aiOfficial.saved") };
    });
  };

  return (
    <div className="space-y-5">
      <Card testId="official-switch">
        <label className="flex items-start gap-3">
          <input type="checkbox" className="mt-1 size-4 accent-primary" checked={official} disabled={busy} onChange={toggle} data-testid="official-toggle" />
          <span>
            <span className="block text-sm font-medium">{t("aiOfficial.useLabel")}</span>
            <span className="block text-xs text-muted-foreground">{t("aiOfficial.useHint")}</span>
          </span>
        </label>
        {hasApiKey && (
          <p className="mt-3 rounded-md bg-muted p-2 text-xs text-muted-foreground" data-testid="own-api-note">
            {t("aiOfficial.ownApiNote")}
          </p>
        )}
        <div className="mt-3">
          <MessageLine message={message} testId="official-message" />
        </div>
      </Card>

      <Card testId="quota-card">
        <h3 className="mb-3 text-base font-semibold">{t("aiOfficial.quotaTitle")}</h3>
        {quotaLoading ? <p className="text-sm text-muted-foreground">{t("common.loading")}</p> : <QuotaDisplay quota={quota} hasApiKey={hasApiKey} t={t} locale={locale} />}
        <p className="mt-4 border-t pt-3 text-xs text-muted-foreground">{t("aiOfficial.proxyNote")}</p>
      </Card>
    </div>
  );
}
