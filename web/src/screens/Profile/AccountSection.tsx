import { useEffect, useId, useState } from "react";
import { Download, LogIn, LogOut, Server, UserPlus } from "lucide-react";
import { api } from "../../api/api";
import type { QorStatus } from "../../api/types";
import { DEFAULT_SERVER_URL } from "../../account/serverUrl";
import { useQorBuild } from "../../account/useQorBuild";
import { Button } from "../../components/Button";
import { FieldError } from "../../components/TextField";
import { INPUT_CLASS, LABEL_CLASS } from "../../components/formStyles";
import { useStableCallback } from "../../lib/useStableCallback";
import { useAccountStore } from "../../stores/accountStore";
import { useT } from "../../stores/localeStore";
import { RECOVERY_FILE_NAME, downloadText, looksLikeEmail, recoveryFileText } from "./profileFormat";
import { ActionIcon, BusyLine, Card, MessageLine, useTabAction } from "./profileUi";
import { UnlockForm } from "./UnlockForm";

/**
 * Signing in, registering (with the end-to-end choice, the one-time recovery
 * code and the e-mail check), unlocking and signing out. It loads the status
 * when shown and after its own actions, and tells the screen when the account
 * changed so the rest follows at once.
 */
export function AccountSection({ onAccountChange }: { onAccountChange?: () => void }) {
  const t = useT();
  const ids = useId();
  const edition = useQorBuild();
  const [status, setStatus] = useState<QorStatus | null>(null);
  const { busy, doing, message, run } = useTabAction();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [emailError, setEmailError] = useState<string | null>(null);
  const [codeError, setCodeError] = useState<string | null>(null);
  const [verifyStep, setVerifyStep] = useState(false);
  const [e2e, setE2e] = useState(true);
  const [recoveryCode, setRecoveryCode] = useState<string | null>(null);
  const [recoverySaved, setRecoverySaved] = useState(false);

  // A failed load keeps the status known before.
  const loadStatus = useStableCallback(async () => {
    try {
      setStatus(await api.qor.status());
    } catch {
      // Keep the last one.
    }
  });
  useEffect(() => {
    void loadStatus();
  }, [loadStatus]);

  if (edition === null) return null;
  if (!edition) {
    return (
      <Card testId="account-section">
        <h3 className="text-base font-semibold">{t("qor.title")}</h3>
        <p className="mt-1 text-sm text-muted-foreground">{t("qor.freeBuild")}</p>
      </Card>
    );
  }

  const trimmedEmail = email.trim();
  const canSubmit = !busy && trimmedEmail !== "" && password !== "";

  /** The app's own check of the address before any call. */
  const emailOk = () => {
    const ok = looksLikeEmail(trimmedEmail);
    setEmailError(ok ? null : t("qor.invalidEmail"));
    return ok;
  };

  // The sidebar's account button hears of it too, not only at its next poll.
  const changed = async () => {
    await loadStatus();
    useAccountStore.getState().changed();
    onAccountChange?.();
  };

  const register = () => {
    if (!canSubmit || !emailOk()) return;
    setVerifyStep(false);
    setRecoveryCode(null);
    setRecoverySaved(false);
    void run("register", async () => {
      const reply = await api.qor.register(trimmedEmail, password, e2e);
      useAccountStore.getState().changed();
      setVerifyStep(true);
      setRecoveryCode(reply?.recoveryCode ?? null);
      return { kind: "ok", text: t("qor.registerSent") };
    });
  };

  const verify = () => {
    if (code.trim() === "") {
      setCodeError(t("qor.codeRequired"));
      return;
    }
    setCodeError(null);
    void run("verify", async () => {
      await api.qor.verify(trimmedEmail, code.trim());
      useAccountStore.getState().changed();
      setVerifyStep(false);
      setCode("");
      setRecoveryCode(null);
      setRecoverySaved(false);
      return { kind: "ok", text: t("qor.verifyDone") };
    });
  };

  const signIn = () => {
    if (!canSubmit || !emailOk()) return;
    void run("login", async () => {
      await api.qor.login(trimmedEmail, password);
      setPassword("");
      await changed();
    });
  };

  // A failed sign-out shows nothing; the section keeps its last status.
  const signOut = () =>
    void run("logout", async () => {
      try {
        await api.qor.logout();
      } catch {
        return;
      }
      await changed();
    });

  const signedIn = status?.loggedIn === true;
  const serverUrl = status?.serverUrl ?? DEFAULT_SERVER_URL;

  return (
    <Card testId="account-section">
      <h3 className="text-base font-semibold">{t("qor.title")}</h3>
      <p className="mt-1 text-sm text-muted-foreground">{t("qor.hint")}</p>
      <p className="mt-2 flex min-w-0 items-center gap-1.5 text-xs text-muted-foreground">
        <Server className="size-3.5 shrink-0" aria-hidden />
        <span className="shrink-0" data-testid="server-label">
          {t("qor.serverCurrent")}
          {"："}
        </span>
        <span className="truncate font-mono" data-testid="server-url">
          {serverUrl}
        </span>
      </p>

      <div className="mt-4 space-y-3 border-t pt-4">
        {signedIn ? (
          <>
            <p className="text-sm" data-testid="logged-in-as">
              {t("qor.loggedInAs", { email: status?.email ?? "" })}
            </p>
            {!status?.unlocked && <UnlockForm onUnlocked={changed} disabled={busy} messageTestId="account-message" />}
            <Button variant="outline" onClick={signOut} disabled={busy} data-testid="logout">
              <ActionIcon running={doing === "logout"} icon={LogOut} />
              {t("qor.logout")}
            </Button>
          </>
        ) : (
          <form
            noValidate
            className="space-y-3"
            onSubmit={(e) => {
              e.preventDefault();
              signIn();
            }}
          >
            <div className="grid gap-3 sm:grid-cols-2">
              <div>
                <label className={LABEL_CLASS} htmlFor={`${ids}-email`}>
                  {t("qor.registerEmail")}
                </label>
                <input
                  id={`${ids}-email`}
                  type="email"
                  name="email"
                  className={INPUT_CLASS}
                  value={email}
                  autoComplete="off"
                  aria-invalid={emailError ? true : undefined}
                  aria-describedby={emailError ? `${ids}-email-error` : undefined}
                  onChange={(e) => {
                    setEmail(e.target.value);
                    setEmailError(null);
                  }}
                />
                <FieldError id={`${ids}-email-error`} message={emailError} />
              </div>
              <div>
                <label className={LABEL_CLASS} htmlFor={`${ids}-password`}>
                  {t("qor.registerPassword")}
                </label>
                <input
                  id={`${ids}-password`}
                  type="password"
                  name="password"
                  className={INPUT_CLASS}
                  value={password}
                  autoComplete="off"
                  onChange={(e) => setPassword(e.target.value)}
                />
              </div>
            </div>

            {verifyStep && recoveryCode !== null && (
              <div className="space-y-2 rounded-md border border-destructive/40 bg-destructive/10 p-3" data-testid="recovery-box">
                <p className="text-sm font-bold">{t("qor.recoveryTitle")}</p>
                <p className="text-xs text-muted-foreground">{t("qor.recoveryHint")}</p>
                <p className="font-mono text-lg tracking-widest break-all select-all" data-testid="recovery-code">
                  {recoveryCode}
                </p>
                <div className="flex flex-wrap items-center gap-3">
                  <Button variant="outline" onClick={() => downloadText(RECOVERY_FILE_NAME, recoveryFileText(email, recoveryCode))} data-testid="download-recovery">
                    <Download className="size-4" aria-hidden />
                    {t("qor.downloadRecovery")}
                  </Button>
                  <label className="flex items-center gap-2 text-sm">
                    <input type="checkbox" className="accent-primary" checked={recoverySaved} onChange={(e) => setRecoverySaved(e.target.checked)} data-testid="recovery-saved" />
                    {t("qor.recoverySaved")}
                  </label>
                </div>
              </div>
            )}

            {verifyStep && (
              <div className="space-y-2 rounded-md border border-amber-500/40 bg-amber-500/10 p-3" data-testid="verify-box">
                <p className="text-sm">{t("qor.verifyPrompt")}</p>
                <div className="flex items-start gap-2">
                  <div className="flex-1">
                    <input
                      name="code"
                      className={INPUT_CLASS}
                      placeholder={t("qor.verifyCode")}
                      aria-label={t("qor.verifyCode")}
                      value={code}
                      autoComplete="off"
                      aria-invalid={codeError ? true : undefined}
                      onChange={(e) => {
                        setCode(e.target.value);
                        setCodeError(null);
                      }}
                    />
                    <FieldError id={`${ids}-code-error`} message={codeError} />
                  </div>
                  <Button
                    onClick={verify}
                    disabled={busy || (recoveryCode !== null && !recoverySaved)}
                    className="shrink-0 whitespace-nowrap"
                    data-testid="verify"
                  >
                    <ActionIcon running={doing === "verify"} />
                    {t("qor.verifyBtn")}
                  </Button>
                </div>
              </div>
            )}

            <label className="flex items-start gap-2 rounded-md border p-3 text-sm">
              <input type="checkbox" className="mt-1 accent-primary" checked={e2e} onChange={(e) => setE2e(e.target.checked)} data-testid="e2e-choice" />
              <span>
                <span className="font-bold">{t("qor.e2eLabel")}</span>
                <br />
                <span className="text-xs text-muted-foreground">{e2e ? t("qor.e2eWarn") : t("qor.e2eOffNote")}</span>
              </span>
            </label>

            <div className="flex flex-wrap gap-2">
              <Button onClick={register} disabled={!canSubmit} data-testid="register">
                <ActionIcon running={doing === "register"} icon={UserPlus} />
                {t("qor.registerBtn")}
              </Button>
              <Button type="submit" variant="outline" disabled={!canSubmit} data-testid="login">
                <ActionIcon running={doing === "login"} icon={LogIn} />
                {t("qor.loginBtn")}
              </Button>
            </div>
          </form>
        )}
        <MessageLine message={message} testId="account-message" />
        <BusyLine busy={busy} />
      </div>
    </Card>
  );
}
