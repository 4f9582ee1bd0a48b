import { useState } from "react";
import { Button } from "../../components/Button";
import { Modal } from "../../components/Modal";
import { useT } from "../../stores/localeStore";
import { INPUT_CLASS } from "./SettingsCard";

/** Only the word itself, in the same case and without blanks around it, confirms. */
export const confirmWordMatches = (typed: string, word: string): boolean => typed === word;

export interface ClearDataDialogProps {
  open: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ClearDataDialog({ open, onCancel, onConfirm }: ClearDataDialogProps) {
  const t = useT();
  const word = t("brand.confirmWord");
  const [typed, setTyped] = useState("");

  const cancel = () => {
    setTyped("");
    onCancel();
  };
  const confirm = () => {
    if (!confirmWordMatches(typed, word)) return;
    setTyped("");
    onConfirm();
  };

  return (
    <Modal open={open} onClose={cancel} title={t("clear.title")}>
      <p className="text-sm text-muted-foreground">
        {t("clear.warningPre")}
        <strong className="font-semibold text-foreground">{t("clear.warningBold")}</strong>
        {t("clear.warningPost")}
      </p>
      <form
        className="mt-4"
        onSubmit={(e) => {
          e.preventDefault();
          confirm();
        }}
      >
        <label className="block">
          <span className="mb-1.5 block text-sm">{t("clear.confirmPrompt", { word })}</span>
          <input
            name="confirmWord"
            data-testid="clear-word"
            autoComplete="off"
            spellCheck={false}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            placeholder={word}
            className={INPUT_CLASS}
          />
        </label>
        <div className="mt-6 flex justify-end gap-2">
          <Button variant="outline" onClick={cancel}>
            {t("common.cancel")}
          </Button>
          <Button type="submit" variant="destructive" disabled={!confirmWordMatches(typed, word)} data-testid="clear-confirm">
            {t("clear.confirmBtn")}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
