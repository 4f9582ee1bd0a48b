import { FieldError } from "./TextField";
import { INPUT_CLASS, LABEL_CLASS } from "./formStyles";
import { tidyTimeText } from "../lib/format";

export interface TimeFieldProps {
  id: string;
  label: string;
  name?: string;
  /** The text as typed; a valid one is "HH:MM" on the 24-hour clock. */
  value: string;
  onChange: (value: string) => void;
  /** Called when the user leaves the field, after a readable time was written as "HH:MM". */
  onBlur?: () => void;
  /** The field's own message, shown below it. */
  error?: string | null;
  disabled?: boolean;
}

/**
 * A time of day typed as "HH:MM" on the 24-hour clock. The web view's own
 * time input follows the system's locale (a Chinese screen would read
 * "09:00 AM"), so the app draws its own, like its date field.
 */
export function TimeField({ id, label, name, value, onChange, onBlur, error, disabled }: TimeFieldProps) {
  const errorId = `${id}-error`;
  return (
    <div>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        name={name}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder="HH:MM"
        maxLength={5}
        className={`${INPUT_CLASS} tabular-nums`}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
        onBlur={() => {
          const tidy = tidyTimeText(value);
          if (tidy !== null && tidy !== value) onChange(tidy);
          onBlur?.();
        }}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
      />
      <FieldError id={errorId} message={error} />
    </div>
  );
}
