import { useCallback, useRef, useState } from "react";
import { CalendarDays } from "lucide-react";
import { useT } from "../stores/localeStore";
import { parseDateText } from "../lib/dates";
import { Calendar } from "./Calendar";
import { Popup } from "./Popup";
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
 * The calendar opens in the flow under the field, so what follows the field
 * (a dialog's buttons) moves down rather than being covered; it is a layer of
 * its own, so Escape closes it and leaves a dialog around it open.
 */
export function DateField({ id, label, name, value, onChange, error }: DateFieldProps) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);

  const errorId = `${id}-error`;
  return (
    <div ref={root}>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <div className="relative">
        <input
          ref={input}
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
          ref={toggle}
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
      </div>
      <FieldError id={errorId} message={error} />
      {open && (
        <Popup owner={root} onClose={close} returnFocus={toggle} className="mt-1 flex justify-end">
          <Calendar
            selected={parseDateText(value)}
            focusOnOpen
            onPick={(date) => {
              onChange(date);
              setOpen(false);
              input.current?.focus();
            }}
          />
        </Popup>
      )}
    </div>
  );
}
