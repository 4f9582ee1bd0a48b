import { useEffect, useRef, useState } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useT } from "../stores/localeStore";
import { cn } from "../lib/cn";
import { calendarDays, todayLocal } from "../lib/dates";

export interface CalendarProps {
  /** The chosen day as "YYYY-MM-DD", or null; its month is shown first, else this month. */
  selected: Date | null;
  onPick: (date: string) => void;
  /** Puts the focus on the chosen day (else today) when the calendar appears. */
  focusOnOpen?: boolean;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** One month of days from Monday to Sunday, with the month written "YYYY-MM" like the field it fills. */
export function Calendar({ selected, onPick, focusOnOpen = false }: CalendarProps) {
  const t = useT();
  const start = selected ?? new Date();
  const [shown, setShown] = useState({ year: start.getFullYear(), month: start.getMonth() });
  const today = todayLocal();
  const chosen = selected ? todayLocal(selected) : null;
  const days = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!focusOnOpen) return;
    days.current?.querySelector<HTMLElement>(`[aria-label="${chosen ?? today}"]`)?.focus();
    // Only when it appears: later picks and steps keep the focus where the user put it.
  }, []);

  const step = (by: number) =>
    setShown(({ year, month }) => {
      const d = new Date(year, month + by, 1);
      return { year: d.getFullYear(), month: d.getMonth() };
    });

  return (
    <div className="w-64 rounded-md border bg-popover p-2 text-popover-foreground shadow-md" data-testid="calendar">
      <div className="mb-1 flex items-center justify-between">
        <button
          type="button"
          onClick={() => step(-1)}
          data-testid="calendar-previous"
          aria-label={t("datePicker.previousMonth")}
          title={t("datePicker.previousMonth")}
          className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
        >
          <ChevronLeft className="size-4" />
        </button>
        <span className="text-sm font-medium tabular-nums" data-testid="calendar-month">
          {shown.year}-{pad(shown.month + 1)}
        </span>
        <button
          type="button"
          onClick={() => step(1)}
          data-testid="calendar-next"
          aria-label={t("datePicker.nextMonth")}
          title={t("datePicker.nextMonth")}
          className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
        >
          <ChevronRight className="size-4" />
        </button>
      </div>
      <div ref={days} className="grid grid-cols-7 text-center text-xs">
        {t("datePicker.weekdays")
          .split(" ")
          .map((day) => (
            <span key={day} className="py-1 text-muted-foreground">
              {day}
            </span>
          ))}
        {calendarDays(shown.year, shown.month).map((day) => {
          const text = todayLocal(day);
          const inMonth = day.getMonth() === shown.month;
          return (
            <button
              key={text}
              type="button"
              onClick={() => onPick(text)}
              aria-label={text}
              aria-pressed={text === chosen}
              className={cn(
                "m-px rounded-md py-1 tabular-nums hover:bg-accent hover:text-accent-foreground",
                !inMonth && "text-muted-foreground/60",
                text === today && "ring-1 ring-ring",
                text === chosen && "bg-primary text-primary-foreground hover:bg-primary/90 hover:text-primary-foreground",
              )}
            >
              {day.getDate()}
            </button>
          );
        })}
      </div>
    </div>
  );
}
