import { Camera, Trash2 } from "lucide-react";
import { displayName, initialOf, limitChars, localPart } from "../../account/accountName";
import { Button } from "../../components/Button";
import { INPUT_CLASS, LABEL_CLASS } from "../../components/formStyles";
import { useT } from "../../stores/localeStore";
import { ActionIcon, Card, MessageLine } from "./profileUi";
import type { ProfileFrame } from "./useProfileFrame";

export const NICKNAME_MAX_CHARS = 32;

/** The signed-in account's avatar and nickname. */
export function ProfileCard({ frame, onPickAvatar }: { frame: ProfileFrame; onPickAvatar: () => void }) {
  const t = useT();
  const { profile, email, nickname, busy, doing } = frame;
  const name = displayName(profile?.nickname, email);
  const avatar = profile?.avatar ?? null;

  return (
    <Card testId="profile-card">
      <div className="flex items-center gap-4">
        <button
          type="button"
          onClick={onPickAvatar}
          disabled={busy}
          title={t("profile.changeAvatar")}
          aria-label={t("profile.changeAvatar")}
          className="relative size-16 shrink-0 rounded-full"
          data-testid="avatar-button"
        >
          {avatar ? (
            <img src={avatar} alt={name} className="size-16 rounded-full object-cover ring-2 ring-border" draggable={false} />
          ) : (
            <span className="flex size-16 items-center justify-center rounded-full bg-primary/15 text-2xl font-bold text-primary">{initialOf(email)}</span>
          )}
          <span className="absolute right-0 bottom-0 flex size-5 items-center justify-center rounded-full border bg-card text-muted-foreground">
            <Camera className="size-3" aria-hidden />
          </span>
        </button>
        <div className="min-w-0 flex-1">
          <p className="truncate text-base font-semibold" data-testid="profile-name">
            {name}
          </p>
          <p className="truncate text-sm text-muted-foreground">{email}</p>
          <div className="mt-2 flex flex-wrap gap-2">
            <Button variant="outline" onClick={onPickAvatar} disabled={busy}>
              <ActionIcon running={doing === "avatar"} icon={Camera} />
              {t("profile.changeAvatar")}
            </Button>
            {avatar && (
              <Button variant="ghost" onClick={() => void frame.removeAvatar()} disabled={busy}>
                <Trash2 className="size-4" aria-hidden />
                {t("profile.removeAvatar")}
              </Button>
            )}
          </div>
        </div>
      </div>

      <form
        noValidate
        className="mt-5"
        onSubmit={(e) => {
          e.preventDefault();
          void frame.saveNickname();
        }}
      >
        <label className={LABEL_CLASS} htmlFor="profile-nickname">
          {t("profile.nickname")}
        </label>
        <div className="flex gap-2">
          <input
            id="profile-nickname"
            name="nickname"
            className={INPUT_CLASS}
            value={nickname}
            placeholder={localPart(email)}
            disabled={busy}
            autoComplete="off"
            onChange={(e) => frame.setNickname(limitChars(e.target.value, NICKNAME_MAX_CHARS))}
          />
          <Button type="submit" disabled={busy} className="shrink-0 whitespace-nowrap" data-testid="nickname-save">
            <ActionIcon running={doing === "nickname"} />
            {t("profile.save")}
          </Button>
        </div>
        <p className="mt-1.5 text-xs text-muted-foreground">{t("profile.nicknameHint")}</p>
      </form>
      <div className="mt-3">
        <MessageLine message={frame.message} testId="profile-message" />
      </div>
    </Card>
  );
}
