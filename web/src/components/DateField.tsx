import { useEffect, useRef, useState } from "react";
import { CalendarDays } from "lucide-react";
import { useT } from "../stores/localeStore";
import { parseDateText } from "../lib/dates";
import { Calendar } from "./Calendar";
import { FieldError } from "./TextField";
import { INPUT_CLASS, LABEL_CLASS } from "./formStyles";

export interface DateFieldProps {
  id: string;
  label: string;
  name?: string;
  /** The text as typed; a valid one is "YYYY-MM-DD". */
  value: string;
  onChange: (value: string) => void;
  /** The field's own message, shown below it. */
  error?: string | null;
}

/**
 * A date typed as "YYYY-MM-DD" or picked from a calendar. The web view's own
 * date input writes the date in the system's order (month/day/year on an
 * English system) and cannot be told otherwise, so the app draws its own.
 */
export function DateField({ id, label, name, value, onChange, error }: DateFieldProps) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPointer);
    return () => document.removeEventListener("mousedown", onPointer);
  }, [open]);

  const errorId = `${id}-error`;
  return (
    <div ref={root}>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <div className="relative">
        <input
          id={id}
          name={name}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          placeholder="YYYY-MM-DD"
          maxLength={10}
          className={`${INPUT_CLASS} pr-10 tabular-nums`}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
        />
        <button
          type="button"
          onClick={() => setOpen((o) => !o)}
          aria-label={t("datePicker.open")}
          title={t("datePicker.open")}
          aria-expanded={open}
          className="absolute inset-y-0 right-0 flex w-9 items-center justify-center rounded-r-md text-muted-foreground hover:text-foreground"
          data-testid="date-field-calendar"
        >
          <CalendarDays className="size-4" />
        </button>
        {open && (
          <div className="absolute right-0 top-full z-40 mt-1">
            <Calendar
              selected={parseDateText(value)}
              onPick={(date) => {
                onChange(date);
                setOpen(false);
              }}
            />
          </div>
        )}
      </div>
      <FieldError id={errorId} message={error} />
    </div>
  );
}
