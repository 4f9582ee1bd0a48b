import type { InputHTMLAttributes, TextareaHTMLAttributes } from "react";
import { FORM_ERROR_CLASS, INPUT_CLASS, LABEL_CLASS, TEXTAREA_CLASS } from "./formStyles";

type FieldProps<A> = Omit<A, "id" | "className" | "onChange"> & {
  id: string;
  label: string;
  onChange: (value: string) => void;
};

/** A field's message below it, announced when it appears. */
export function FieldError({ id, message }: { id: string; message: string | null | undefined }) {
  if (!message) return null;
  return (
    <p id={id} className={`mt-1.5 ${FORM_ERROR_CLASS}`} role="alert">
      {message}
    </p>
  );
}

/** A labelled one-line input of a dialog's form. */
export function TextField({
  id,
  label,
  onChange,
  error,
  ...rest
}: FieldProps<InputHTMLAttributes<HTMLInputElement>> & {
  /** The field's own message, shown below it. */
  error?: string | null;
}) {
  const errorId = `${id}-error`;
  return (
    <div>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        className={INPUT_CLASS}
        onChange={(e) => onChange(e.target.value)}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        {...rest}
      />
      <FieldError id={errorId} message={error} />
    </div>
  );
}

/** A labelled multi-line input of a dialog's form. */
export function TextAreaField({ id, label, onChange, ...rest }: FieldProps<TextareaHTMLAttributes<HTMLTextAreaElement>>) {
  return (
    <div>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <textarea id={id} className={TEXTAREA_CLASS} onChange={(e) => onChange(e.target.value)} {...rest} />
    </div>
  );
}
