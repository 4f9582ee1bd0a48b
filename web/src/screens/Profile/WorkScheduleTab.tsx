import { useEffect, useId, useState } from "react";
import { api } from "../../api/api";
import type { WorkScheduleData } from "../../api/types";
import { Button } from "../../components/Button";
import { LABEL_CLASS } from "../../components/formStyles";
import { TimeField } from "../../components/TimeField";
import { cn } from "../../lib/cn";
import { parseHHMM, scheduleMinutes } from "../../lib/format";
import { useStableCallback } from "../../lib/useStableCallback";
import { useT } from "../../stores/localeStore";
import { formatHours } from "./profileFormat";
import { ActionIcon, Card, LoginRequired, MessageLine, useTabAction } from "./profileUi";

export const DEFAULT_WORK_SCHEDULE: WorkScheduleData = {
  workdays: [true, true, true, true, true, false, false],
  start: "09:00",
  end: "18:00",
};

export const WEEKDAY_KEYS = [
  "workSchedule.day.mon",
  "workSchedule.day.tue",
  "workSchedule.day.wed",
  "workSchedule.day.thu",
  "workSchedule.day.fri",
  "workSchedule.day.sat",
  "workSchedule.day.sun",
] as const;

/** The length of a working day and week that reviews and percentages count with. */
export function WorkScheduleTab({ loggedIn }: { loggedIn: boolean }) {
  const t = useT();
  const ids = useId();
  const [form, setForm] = useState<WorkScheduleData>(DEFAULT_WORK_SCHEDULE);
  const [loaded, setLoaded] = useState(false);
  // A time's error shows once the user has left its field or pressed Save, and
  // goes while it is typed again.
  const [checked, setChecked] = useState({ start: false, end: false });
  const { busy: saving, doing, message, setMessage, run } = useTabAction();

  const load = useStableCallback(async () => {
    if (!loggedIn) {
      setForm(DEFAULT_WORK_SCHEDULE);
      setLoaded(false);
      return;
    }
    let next: WorkScheduleData | null = null;
    try {
      next = await api.qor.getWorkSchedule();
    } catch {
      // The default stands in.
    }
    setForm(next ?? DEFAULT_WORK_SCHEDULE);
    setLoaded(true);
  });
  useEffect(() => {
    void load();
  }, [loggedIn, load]);

  if (!loggedIn) return <LoginRequired text={t("workSchedule.loginRequired")} />;

  const edit = (change: Partial<WorkScheduleData>) => {
    setForm((f) => ({ ...f, ...change }));
    setMessage(null);
  };
  const editTime = (field: "start" | "end", text: string) => {
    edit({ [field]: text });
    setChecked((c) => ({ ...c, [field]: false }));
  };
  const timeError = (field: "start" | "end") =>
    checked[field] && parseHHMM(form[field]) === null ? t("errors.work_schedule.invalid_time") : null;
  const flipDay = (i: number) => edit({ workdays: form.workdays.map((on, j) => (j === i ? !on : on)) });
  const { dayMinutes, weekMinutes } = scheduleMinutes(form);

  // The back end judges the whole schedule; the fields say at once which time is unreadable.
  const save = () => {
    setChecked({ start: true, end: true });
    void run("save", async () => {
      await api.qor.setWorkSchedule(form);
      await load();
      return { kind: "ok", text: t("workSchedule.saved") };
    });
  };

  if (!loaded) {
    return (
      <Card>
        <p className="text-sm text-muted-foreground">{t("common.loading")}</p>
      </Card>
    );
  }

  return (
    <Card testId="schedule-card">
      <form
        noValidate
        className="space-y-5"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <div>
          <p className={LABEL_CLASS}>{t("workSchedule.workdays")}</p>
          <div className="flex flex-wrap gap-2">
            {WEEKDAY_KEYS.map((key, i) => (
              <button
                key={key}
                type="button"
                aria-pressed={form.workdays[i] === true}
                disabled={saving}
                onClick={() => flipDay(i)}
                className={cn(
                  "min-w-14 rounded-md px-3 py-1.5 text-sm transition-colors disabled:opacity-50",
                  form.workdays[i] ? "bg-primary text-primary-foreground" : "bg-muted text-muted-foreground hover:bg-accent",
                )}
              >
                {t(key)}
              </button>
            ))}
          </div>
        </div>
        <div className="grid gap-3 sm:grid-cols-2">
          {(["start", "end"] as const).map((field) => (
            <TimeField
              key={field}
              id={`${ids}-${field}`}
              name={field}
              label={t(`workSchedule.${field}`)}
              value={form[field]}
              disabled={saving}
              error={timeError(field)}
              onChange={(text) => editTime(field, text)}
              onBlur={() => setChecked((c) => ({ ...c, [field]: true }))}
            />
          ))}
        </div>
        <p className="rounded-md bg-muted p-3 text-sm" data-testid="schedule-summary">
          {t("workSchedule.summary", { day: formatHours(dayMinutes), week: formatHours(weekMinutes) })}
        </p>
        <div className="flex flex-wrap items-center gap-3">
          <Button type="submit" disabled={saving} data-testid="schedule-save">
            <ActionIcon running={doing === "save"} />
            {t("workSchedule.save")}
          </Button>
          <MessageLine message={message} testId="schedule-message" />
        </div>
        <p className="border-t pt-3 text-xs text-muted-foreground">{t("workSchedule.hint")}</p>
      </form>
    </Card>
  );
}
