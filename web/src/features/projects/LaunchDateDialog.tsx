import { useEffect, useState } from "react";
import { Modal } from "../../components/Modal";
import { Button } from "../../components/Button";
import { DateField } from "../../components/DateField";
import { useT } from "../../stores/localeStore";
import { parseDateText, todayLocal } from "../../lib/dates";

export interface LaunchDateDialogProps {
  open: boolean;
  /** "YYYY-MM-DD"; none or empty proposes today. */
  initialDate?: string | null;
  onClose: () => void;
  onConfirm: (date: string) => void;
}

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
    if (!parseDateText(date)) {
      setError(t("launchDate.invalid"));
      return;
    }
    onConfirm(date);
  };

  return (
    <Modal open={open} onClose={onClose} title={t("launchDate.title")} className="max-w-sm">
      <form
        className="space-y-3"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          confirm();
        }}
        data-testid="launch-date-form"
      >
        <DateField
          id="launch-date-input"
          name="date"
          label={t("launchDate.label")}
          value={date}
          error={error}
          onChange={(text) => {
            setDate(text);
            setError(null);
          }}
        />
        <p className="text-xs text-muted-foreground">{t("launchDate.hint")}</p>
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
