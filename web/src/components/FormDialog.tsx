import type { FormEvent, ReactNode } from "react";
import { Modal } from "./Modal";
import { Button } from "./Button";
import { useT } from "../stores/localeStore";
import { FORM_ERROR_CLASS, FORM_FIELDS_CLASS } from "./formStyles";

export interface FormDialogProps {
  open: boolean;
  title: string;
  /** The form's data-testid. */
  testid: string;
  /** The last failed save's text, shown above the buttons. */
  error: string | null;
  submitDisabled: boolean;
  onClose: () => void;
  onSubmit: () => void;
  /** The fields. */
  children: ReactNode;
}

/** A dialog holding one form: its fields, the last error, then Cancel and Save; the Modal's own width (28 rem). */
export function FormDialog({ open, title, testid, error, submitDisabled, onClose, onSubmit, children }: FormDialogProps) {
  const t = useT();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSubmit();
  };
  return (
    <Modal open={open} onClose={onClose} title={title}>
      {/* The app checks its fields itself, in the page's language: the web
          view's own bubbles would speak the system's. */}
      <form onSubmit={submit} noValidate className="space-y-4" data-testid={testid}>
        <div className={FORM_FIELDS_CLASS}>{children}</div>
        {error && (
          <p className={FORM_ERROR_CLASS} role="alert">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="submit" disabled={submitDisabled}>
            {t("common.save")}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
