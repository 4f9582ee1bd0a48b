import { useEffect, useRef, useState } from "react";
import { api } from "../../api/api";
import type { ProfileView, QorStatus } from "../../api/types";
import { useQorBuild } from "../../account/useQorBuild";
import { usePolling } from "../../lib/usePolling";
import { useStableCallback } from "../../lib/useStableCallback";
import { useT } from "../../stores/localeStore";
import { useTabAction } from "./profileUi";

export const PROFILE_POLL_MS = 5000;

/**
 * The Profile screen's own state: the edition, the status and profile it asks
 * for every 5 s, the nickname being typed, and the saving of the profile.
 */
export function useProfileFrame() {
  const t = useT();
  const edition = useQorBuild();
  const [status, setStatus] = useState<QorStatus | null>(null);
  const [profile, setProfile] = useState<ProfileView | null>(null);
  const [nickname, setNickname] = useState("");
  const action = useTabAction();

  const refresh = useStableCallback(async (stillCurrent: () => boolean = () => true) => {
    let next: QorStatus | null = null;
    try {
      next = await api.qor.status();
    } catch {
      // No status counts as signed out.
    }
    if (!stillCurrent()) return;
    setStatus(next);
    let nextProfile: ProfileView | null = null;
    if (next?.loggedIn) {
      try {
        nextProfile = await api.qor.getProfile();
      } catch {
        // No profile: no nickname, no avatar.
      }
      if (!stillCurrent()) return;
    }
    setProfile(nextProfile);
  });
  usePolling(refresh, PROFILE_POLL_MS);

  // The typed nickname follows the stored one only when that, or the
  // account, changes: a poll that brings the same values leaves the typing be.
  const email = status?.email ?? "";
  const stored = profile?.nickname ?? null;
  const seen = useRef<string | null>(null);
  useEffect(() => {
    const key = JSON.stringify([email, stored]);
    if (seen.current === key) return;
    seen.current = key;
    setNickname(stored ?? "");
  }, [email, stored]);

  const save = (name: string, nick: string | null, avatar: string | null) =>
    action.run(name, async () => {
      await api.qor.setProfile(nick, avatar);
      void refresh();
      return { kind: "ok", text: t("profile.saved") };
    });

  const storedNickname = stored === "" ? null : stored;
  return {
    edition,
    status,
    profile,
    signedIn: status?.loggedIn === true,
    email,
    nickname,
    setNickname,
    refresh: () => void refresh(),
    ...action,
    saveNickname: () => save("nickname", nickname.trim() === "" ? null : nickname.trim(), profile?.avatar ?? null),
    saveAvatar: (dataUrl: string) => save("avatar", storedNickname, dataUrl),
    removeAvatar: () => save("avatar", storedNickname, null),
  };
}

export type ProfileFrame = ReturnType<typeof useProfileFrame>;
