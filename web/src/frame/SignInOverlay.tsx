import { LoaderCircle } from "lucide-react";
import { answerSignIn } from "../account/signInConsent";
import { Button } from "../components/Button";
import { translateError } from "../i18n/translate";
import { useT } from "../stores/localeStore";
import { useSignInStore } from "../stores/signInStore";

/**
 * Covers the window while a sign-in handed over from the web site runs, asks
 * before it replaces the session, or tells why it failed. Neither Escape nor
 * a click beside the card closes it: only the back end's outcome, the answer
 * to the question, or "Close" on a failure does.
 */
export function SignInOverlay() {
  const t = useT();
  const { phase, error, email, dismiss } = useSignInStore();

  if (phase === "idle") return null;

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-background/70" data-testid="signin-overlay">
      <div
        className="flex w-80 flex-col items-center gap-3 rounded-xl border bg-card p-6 text-center text-card-foreground shadow-lg"
        role={phase === "confirm" ? "alertdialog" : "status"}
        aria-live="polite"
      >
        {phase === "signing-in" && (
          <>
            <LoaderCircle className="size-6 animate-spin text-primary" aria-hidden />
            <p className="text-sm">{t("qor.signingIn")}</p>
          </>
        )}
        {phase === "confirm" && (
          <>
            <p className="text-sm font-medium break-all">{t("qor.confirmSignIn", { email: email ?? "" })}</p>
            <p className="text-xs text-muted-foreground">{t("qor.confirmSignInHint")}</p>
            <div className="mt-1 flex gap-2">
              <Button variant="outline" onClick={() => void answerSignIn(false)} data-testid="signin-decline">
                {t("common.cancel")}
              </Button>
              <Button onClick={() => void answerSignIn(true)} data-testid="signin-accept">
                {t("qor.confirmSignInBtn")}
              </Button>
            </div>
          </>
        )}
        {phase === "failed" && (
          <>
            <p className="text-sm font-medium text-destructive">{t("qor.signInFailed")}</p>
            {error ? (
              <p className="max-h-24 w-full overflow-y-auto text-xs break-all text-muted-foreground" data-testid="signin-error">
                {translateError(t, error)}
              </p>
            ) : null}
            <Button variant="outline" onClick={dismiss}>
              {t("qor.dismiss")}
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
