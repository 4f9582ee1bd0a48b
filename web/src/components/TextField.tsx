import type { InputHTMLAttributes, TextareaHTMLAttributes } from "react";
import { INPUT_CLASS, LABEL_CLASS, TEXTAREA_CLASS } from "./formStyles";

type FieldProps<A> = Omit<A, "id" | "className" | "onChange"> & {
  id: string;
  label: string;
  onChange: (value: string) => void;
};

/** A labelled one-line input of a dialog's form. */
export function TextField({ id, label, onChange, ...rest }: FieldProps<InputHTMLAttributes<HTMLInputElement>>) {
  return (
    <div>
      <label className={LABEL_CLASS} htmlFor={id}>
        {label}
      </label>
      <input id={id} className={INPUT_CLASS} onChange={(e) => onChange(e.target.value)} {...rest} />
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
