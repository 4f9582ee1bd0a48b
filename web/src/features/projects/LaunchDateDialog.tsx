import { useEffect, useState } from "react";
import { Modal } from "../../components/Modal";
import { Button } from "../../components/Button";
import { useT } from "../../stores/localeStore";
import { todayLocal } from "../../lib/dates";
import { FORM_ERROR_CLASS, INPUT_CLASS, LABEL_CLASS } from "../../components/formStyles";

export interface LaunchDateDialogProps {
  open: boolean;
  /** "YYYY-MM-DD"; none or empty proposes today. */
  initialDate?: string | null;
  onClose: () => void;
  onConfirm: (date: string) => void;
}

export const LAUNCH_DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

/** Asks for the day a project went live. It never closes itself. */
export function LaunchDateDialog({ open, initialDate, onClose, onConfirm }: LaunchDateDialogProps) {
  const t = useT();
  const [date, setDate] = useState("");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setDate(initialDate ? initialDate : todayLocal());
    setError(null);
  }, [open, initialDate]);

  const confirm = () => {
    if (!LAUNCH_DATE_PATTERN.test(date)) {
      setError(t("launchDate.invalid"));
      return;
    }
    onConfirm(date);
  };

  return (
    <Modal open={open} onClose={onClose} title={t("launchDate.title")} className="max-w-sm">
      <form
        className="space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          confirm();
        }}
        data-testid="launch-date-form"
      >
        <label className={LABEL_CLASS} htmlFor="launch-date-input">
          {t("launchDate.label")}
        </label>
        <input
          id="launch-date-input"
          name="date"
          type="date"
          className={INPUT_CLASS}
          value={date}
          onChange={(e) => {
            setDate(e.target.value);
            setError(null);
          }}
        />
        <p className="text-xs text-muted-foreground">{t("launchDate.hint")}</p>
        {error && (
          <p className={FORM_ERROR_CLASS} role="alert">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2 pt-2">
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button type="submit">{t("common.confirm")}</Button>
        </div>
      </form>
    </Modal>
  );
}
