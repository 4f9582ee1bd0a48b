import { useState } from "react";
import { api } from "../../api/api";
import { Button } from "../../components/Button";
import { INPUT_CLASS } from "../../components/formStyles";
import { useT } from "../../stores/localeStore";
import { ActionIcon, MessageLine, useTabAction } from "./profileUi";

export interface UnlockFormProps {
  /** Called after a successful unlock, to read the status again. */
  onUnlocked: () => Promise<void> | void;
  /** Also off while another action of the same card runs. */
  disabled?: boolean;
  /** The data-testid of the failure line under the field. */
  messageTestId?: string;
}

/**
 * Why a signed-in session is locked, and the password field that unlocks it,
 * with a failure shown right under the field. The Profile tab and the Cloud
 * Backup tab both offer it, so the user unlocks where the locked buttons are.
 */
export function UnlockForm({ onUnlocked, disabled = false, messageTestId = "unlock-message" }: UnlockFormProps) {
  const t = useT();
  const [password, setPassword] = useState("");
  const { busy, doing, message, run } = useTabAction();

  const unlock = () =>
    void run("unlock", async () => {
      await api.qor.unlock(password);
      setPassword("");
      await onUnlocked();
    });

  return (
    <form
      noValidate
      className="space-y-2"
      data-testid="unlock-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!busy && !disabled) unlock();
      }}
    >
      <p className="text-sm text-amber-600 dark:text-amber-400">{t("qor.lockedHint")}</p>
      <p className="text-xs text-muted-foreground/80">{t("qor.unlockWhy")}</p>
      <div className="flex gap-2">
        <input
          type="password"
          name="unlockPassword"
          className={INPUT_CLASS}
          placeholder={t("qor.unlockPassword")}
          aria-label={t("qor.unlockPassword")}
          value={password}
          autoComplete="off"
          aria-invalid={message?.kind === "err" ? true : undefined}
          onChange={(e) => setPassword(e.target.value)}
        />
        <Button type="submit" disabled={busy || disabled} className="shrink-0 whitespace-nowrap" data-testid="unlock">
          <ActionIcon running={doing === "unlock"} />
          {t("qor.unlockBtn")}
        </Button>
      </div>
      <MessageLine message={message} testId={messageTestId} />
    </form>
  );
}
