import { useEffect, useId, useState } from "react";
import { api } from "../../api/api";
import type { AiPersonalizationData } from "../../api/types";
import { limitChars } from "../../account/accountName";
import { Button } from "../../components/Button";
import { INPUT_CLASS, LABEL_CLASS, TEXTAREA_CLASS } from "../../components/formStyles";
import { cn } from "../../lib/cn";
import { useStableCallback } from "../../lib/useStableCallback";
import { useT } from "../../stores/localeStore";
import { ActionIcon, Card, LoginRequired, MessageLine, useTabAction } from "./profileUi";

export const DEFAULT_AI_PERSONALIZATION: AiPersonalizationData = {
  enabled: false,
  role: "",
  goals: "",
  tone: "encouraging",
  focus: "",
  temperature: 0.7,
};

export const ROLE_MAX_CHARS = 60;

export const TONE_OPTIONS: ReadonlyArray<readonly [string, string]> = [
  ["encouraging", "aiPersonalization.tone.encouraging"],
  ["direct", "aiPersonalization.tone.direct"],
  ["concise", "aiPersonalization.tone.concise"],
];

export const FOCUS_OPTIONS: ReadonlyArray<readonly [string, string]> = [
  ["efficiency", "aiPersonalization.focus.efficiency"],
  ["quality", "aiPersonalization.focus.quality"],
  ["learning", "aiPersonalization.focus.learning"],
  ["balance", "aiPersonalization.focus.balance"],
];

/** The chosen focus values in the order they were chosen. */
export function focusList(focus: string): string[] {
  return focus.split(",").filter((part) => part !== "");
}

/** Selecting appends at the end; deselecting removes. */
export function toggleFocus(focus: string, value: string): string {
  const list = focusList(focus);
  return (list.includes(value) ? list.filter((v) => v !== value) : [...list, value]).join(",");
}

const chipClass = (on: boolean) =>
  cn(
    "inline-flex cursor-pointer items-center rounded-full border px-3 py-1 text-sm transition-colors has-[:focus-visible]:outline-2",
    on ? "border-primary bg-primary/10" : "hover:bg-accent",
  );

/** How AI reviews speak to this account: role, goals, tone, focus and creativity. */
export function AiPersonalizationTab({ loggedIn }: { loggedIn: boolean }) {
  const t = useT();
  const ids = useId();
  const [record, setRecord] = useState<AiPersonalizationData | null>(null);
  const { busy: saving, doing, message, run } = useTabAction();

  const load = useStableCallback(async () => {
    if (!loggedIn) {
      setRecord(null);
      return;
    }
    try {
      setRecord((await api.qor.getAiPersonalization()) ?? null);
    } catch {
      setRecord(null);
    }
  });
  useEffect(() => {
    void load();
  }, [loggedIn, load]);

  if (!loggedIn) return <LoginRequired text={t("aiPersonalization.loginRequired")} />;

  const form = record ?? DEFAULT_AI_PERSONALIZATION;
  const edit = (change: Partial<AiPersonalizationData>) => setRecord({ ...(record ?? DEFAULT_AI_PERSONALIZATION), ...change });
  const focus = focusList(form.focus);

  // The reload shows the record as the back end tidied it.
  const save = () => {
    if (!record) return;
    void run("save", async () => {
      await api.qor.setAiPersonalization(record);
      await load();
      return { kind: "ok", text: t("aiPersonalization.saved") };
    });
  };

  return (
    <Card testId="personalization-card">
      <form
        noValidate
        className="space-y-5"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <label className="flex items-start gap-3">
          <input type="checkbox" className="mt-1 size-4 accent-primary" checked={form.enabled} disabled={saving} onChange={(e) => edit({ enabled: e.target.checked })} data-testid="personalization-enabled" />
          <span>
            <span className="block text-sm font-medium">{t("aiPersonalization.enabled")}</span>
            <span className="block text-xs text-muted-foreground">{t("aiPersonalization.enabledHint")}</span>
          </span>
        </label>

        <div className={cn("space-y-5", !form.enabled && "pointer-events-none opacity-50")} data-testid="personalization-fields">
          <div>
            <label className={LABEL_CLASS} htmlFor={`${ids}-role`}>
              {t("aiPersonalization.role")}
            </label>
            <input
              id={`${ids}-role`}
              name="role"
              className={INPUT_CLASS}
              value={form.role}
              placeholder={t("aiPersonalization.rolePlaceholder")}
              autoComplete="off"
              onChange={(e) => edit({ role: limitChars(e.target.value, ROLE_MAX_CHARS) })}
            />
            <p className="mt-1.5 text-xs text-muted-foreground">{t("aiPersonalization.roleHint")}</p>
          </div>
          <div>
            <label className={LABEL_CLASS} htmlFor={`${ids}-goals`}>
              {t("aiPersonalization.goals")}
            </label>
            <textarea
              id={`${ids}-goals`}
              name="goals"
              rows={3}
              className={cn(TEXTAREA_CLASS, "min-h-20")}
              value={form.goals}
              placeholder={t("aiPersonalization.goalsPlaceholder")}
              onChange={(e) => edit({ goals: e.target.value })}
            />
            <p className="mt-1.5 text-xs text-muted-foreground">{t("aiPersonalization.goalsHint")}</p>
          </div>
          <fieldset>
            <legend className={LABEL_CLASS}>{t("aiPersonalization.tone")}</legend>
            <div className="flex flex-wrap gap-2">
              {TONE_OPTIONS.map(([value, key]) => (
                <label key={value} className={chipClass(form.tone === value)}>
                  <input type="radio" name="ai-personalization-tone" value={value} className="sr-only" checked={form.tone === value} onChange={() => edit({ tone: value })} />
                  {t(key)}
                </label>
              ))}
            </div>
          </fieldset>
          <fieldset>
            <legend className={LABEL_CLASS}>{t("aiPersonalization.focus")}</legend>
            <div className="flex flex-wrap gap-2">
              {FOCUS_OPTIONS.map(([value, key]) => (
                <label key={value} className={chipClass(focus.includes(value))}>
                  <input type="checkbox" value={value} className="sr-only" checked={focus.includes(value)} onChange={() => edit({ focus: toggleFocus(form.focus, value) })} />
                  {t(key)}
                </label>
              ))}
            </div>
          </fieldset>
        </div>

        <div>
          <div className="mb-1.5 flex items-center justify-between">
            <label className="text-sm font-medium" htmlFor={`${ids}-temperature`}>
              {t("aiPersonalization.temperature")}
            </label>
            <span className="text-sm tabular-nums" data-testid="temperature-value">
              {form.temperature.toFixed(1)}
            </span>
          </div>
          <input
            id={`${ids}-temperature`}
            name="temperature"
            type="range"
            min={0}
            max={2}
            step={0.1}
            className="w-full accent-primary"
            value={form.temperature}
            disabled={saving}
            onChange={(e) => edit({ temperature: Number(e.target.value) })}
          />
          <p className="mt-1.5 text-xs text-muted-foreground">{t("aiPersonalization.temperatureHint")}</p>
        </div>

        <div className="flex flex-wrap items-center gap-3">
          <Button type="submit" disabled={saving || !record} data-testid="personalization-save">
            <ActionIcon running={doing === "save"} />
            {t("aiPersonalization.save")}
          </Button>
          <MessageLine message={message} testId="personalization-message" />
        </div>
      </form>
    </Card>
  );
}
