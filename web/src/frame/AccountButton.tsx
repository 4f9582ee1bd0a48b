import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { LoaderCircle, User } from "lucide-react";
import { api } from "../api/api";
import type { ProfileView, QorStatus } from "../api/types";
import { displayName, initialOf } from "../account/accountName";
import { answerMark, noticePendingSignIn, rememberWebsiteSignIn } from "../account/signInConsent";
import { useQorBuild } from "../account/useQorBuild";
import { usePolling } from "../lib/usePolling";
import { useStableCallback } from "../lib/useStableCallback";
import { useAccountStore } from "../stores/accountStore";
import { useT } from "../stores/localeStore";
import { useSignInStore } from "../stores/signInStore";

export const ACCOUNT_POLL_MS = 5000;

/** The last status and profile the button learned; a failed refresh keeps them. */
function useAccount() {
  const [status, setStatus] = useState<QorStatus | null>(null);
  const [profile, setProfile] = useState<ProfileView | null>(null);
  const seq = useSignInStore((s) => s.seq);
  const changes = useAccountStore((s) => s.changes);

  const refresh = useStableCallback(async (stillCurrent: () => boolean = () => true) => {
    const mark = answerMark();
    let next: QorStatus;
    try {
      next = await api.qor.status();
    } catch {
      return;
    }
    if (!stillCurrent()) return;
    setStatus(next);
    noticePendingSignIn(next, mark);
    if (!next.loggedIn) {
      setProfile(null);
      return;
    }
    try {
      const p = await api.qor.getProfile();
      if (stillCurrent()) setProfile(p);
    } catch {
      // The last known profile stays.
    }
  });

  // The poll runs from the start, before the edition is known.
  usePolling(refresh, ACCOUNT_POLL_MS);

  // A web sign-in that just ended, or an account action taken on a screen,
  // shows without waiting for the next poll.
  const seen = useRef({ seq, changes });
  useEffect(() => {
    if (seq === seen.current.seq && changes === seen.current.changes) return;
    seen.current = { seq, changes };
    void refresh();
  }, [seq, changes, refresh]);

  return { status, profile };
}

/** The account row at the foot of the sidebar. */
export function AccountButton() {
  const t = useT();
  const navigate = useNavigate();
  const edition = useQorBuild();
  const phase = useSignInStore((s) => s.phase);
  const { status, profile } = useAccount();

  if (edition !== true) return null;

  if (phase === "signing-in") {
    return (
      <div className="flex items-center gap-2.5 rounded-md px-3 py-2 text-sm text-muted-foreground" data-testid="account-signing-in">
        <LoaderCircle className="size-4 animate-spin" aria-hidden />
        {t("qor.signingIn")}
      </div>
    );
  }

  const signedIn = status?.loggedIn === true;
  const email = status?.email ?? "";
  const name = signedIn ? displayName(profile?.nickname, email) : t("qor.loginOrRegister");

  const onClick = () => {
    if (signedIn) {
      navigate("/profile");
      return;
    }
    rememberWebsiteSignIn();
    api.qor.openWebsite().then(
      () => {},
      () => {},
    );
  };

  return (
    <button
      type="button"
      onClick={onClick}
      title={signedIn ? email : t("qor.loginHint")}
      data-testid="account-button"
      className="flex w-full min-w-0 items-center gap-2.5 rounded-md px-3 py-2 text-left text-sm text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground"
    >
      {signedIn && profile?.avatar ? (
        <img src={profile.avatar} alt={name} className="size-7 shrink-0 rounded-full object-cover" draggable={false} />
      ) : (
        <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary/15 text-xs font-bold text-primary" aria-hidden>
          {signedIn ? initialOf(email) : <User className="size-4" />}
        </span>
      )}
      <span className="min-w-0 truncate">{name}</span>
    </button>
  );
}
