import { useEffect, useState, type KeyboardEvent } from "react";
import { Pencil, Plus, Trash2 } from "lucide-react";
import { api } from "../../api/api";
import type { SoulNoteItem, SoulNotesView } from "../../api/types";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { IconButton } from "../../components/IconButton";
import { INPUT_CLASS } from "../../components/formStyles";
import { cn } from "../../lib/cn";
import { SOUL_NOTE_MAX_WIDTH, isValidSoulNote, soulNoteWidth } from "../../lib/format";
import { useStableCallback } from "../../lib/useStableCallback";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { useThemeStore } from "../../stores/themeStore";
import { ActionIcon, Card, LoginRequired, MessageLine, useTabAction } from "./profileUi";

export const SOUL_NOTE_INTERVALS: ReadonlyArray<readonly [number, string]> = [
  [30, "soulNotes.interval30s"],
  [60, "soulNotes.interval1m"],
  [300, "soulNotes.interval5m"],
  [1800, "soulNotes.interval30m"],
  [3600, "soulNotes.interval1h"],
];

/** Enter acts, except while an input method is still composing (Chinese, Japanese…). */
const isPlainEnter = (e: KeyboardEvent) => e.key === "Enter" && !e.nativeEvent.isComposing;

function WidthCounter({ text, warn }: { text: string; warn: boolean }) {
  const width = soulNoteWidth(text);
  return (
    <p className={cn("text-right text-xs", warn && width > SOUL_NOTE_MAX_WIDTH ? "text-destructive" : "text-muted-foreground")} data-testid="width-counter">
      {width} / {SOUL_NOTE_MAX_WIDTH}
    </p>
  );
}

/** Short notes to oneself, rotated under the brand name in the sidebar. */
export function SoulNotesTab({ loggedIn }: { loggedIn: boolean }) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const theme = useThemeStore((s) => s.theme);
  const [view, setView] = useState<SoulNotesView | null>(null);
  const [draft, setDraft] = useState("");
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const [deleting, setDeleting] = useState<SoulNoteItem | null>(null);
  const { busy, doing, message, setMessage, run } = useTabAction();

  const load = useStableCallback(async () => {
    if (!loggedIn) {
      setView(null);
      return;
    }
    try {
      setView(await api.qor.getSoulNotes(locale));
    } catch {
      setView(null);
    }
  });
  useEffect(() => {
    void load();
  }, [loggedIn, locale, load]);

  if (!loggedIn) return <LoginRequired text={t("soulNotes.loginRequired")} />;

  const notes = view?.notes ?? [];
  const enabled = view?.enabled ?? false;
  const interval = view?.intervalSecs ?? 300;

  const setConfig = (on: boolean, secs: number) =>
    void run("config", async () => {
      setView(await api.qor.setSoulNotesConfig(on, secs));
      return on ? { kind: "ok", text: t("soulNotes.saved") } : null;
    });

  const add = () => {
    if (busy || !isValidSoulNote(draft)) return;
    void run("add", async () => {
      setView(await api.qor.addSoulNote(draft));
      setDraft("");
      return { kind: "ok", text: t("soulNotes.saved") };
    });
  };

  const saveEdit = () => {
    if (busy || !editing || !isValidSoulNote(editing.text)) return;
    const { id, text } = editing;
    void run("edit", async () => {
      setView(await api.qor.updateSoulNote(id, text));
      setEditing(null);
      return { kind: "ok", text: t("soulNotes.saved") };
    });
  };

  const confirmDelete = () => {
    const note = deleting;
    if (!note) return;
    const wasOn = enabled;
    const wasLast = notes.length === 1;
    void run("delete", async () => {
      try {
        const next = await api.qor.deleteSoulNote(note.id);
        setView(next);
        return wasOn && wasLast && !next.enabled ? { kind: "info", text: t("soulNotes.autoDisabled") } : null;
      } finally {
        setDeleting(null);
      }
    });
  };

  return (
    <div className="space-y-5">
      <Card testId="soul-settings">
        <div className="flex items-start justify-between gap-4">
          <label htmlFor="soul-enabled" className="min-w-0">
            <span className="block text-sm font-medium">{t("soulNotes.enable")}</span>
            <span className="block text-xs text-muted-foreground">{t("soulNotes.enableHint")}</span>
          </label>
          <input
            id="soul-enabled"
            type="checkbox"
            className="mt-1 size-4 accent-primary"
            checked={enabled}
            disabled={busy || notes.length === 0}
            onChange={(e) => setConfig(e.target.checked, interval)}
          />
        </div>
        {notes.length === 0 && (
          <p className="mt-2 text-xs text-amber-600 dark:text-amber-400" data-testid="cannot-enable">
            {t("soulNotes.cannotEnable")}
          </p>
        )}
        <div className="mt-4 flex items-center gap-3">
          <label htmlFor="soul-interval" className="text-sm">
            {t("soulNotes.interval")}
          </label>
          <select
            id="soul-interval"
            className="h-9 rounded-md border border-input bg-background px-2 text-sm"
            style={{ colorScheme: theme }}
            value={interval}
            disabled={busy}
            onChange={(e) => setConfig(enabled, Number(e.target.value))}
          >
            {SOUL_NOTE_INTERVALS.map(([secs, key]) => (
              <option key={secs} value={secs}>
                {t(key)}
              </option>
            ))}
          </select>
        </div>
      </Card>

      <Card testId="soul-add">
        <p className="mb-2 text-xs text-muted-foreground">{t("soulNotes.limitHint")}</p>
        <div className="flex gap-2">
          <input
            name="newNote"
            className={INPUT_CLASS}
            value={draft}
            placeholder={t("soulNotes.addPlaceholder")}
            disabled={busy}
            autoComplete="off"
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => {
              if (isPlainEnter(e)) {
                e.preventDefault();
                add();
              }
            }}
          />
          <Button onClick={add} disabled={busy || !isValidSoulNote(draft)} aria-label={t("soulNotes.addPlaceholder")} data-testid="soul-add-button">
            <ActionIcon running={doing === "add"} icon={Plus} />
          </Button>
        </div>
        <div className="mt-1">
          <WidthCounter text={draft} warn />
        </div>
      </Card>

      <Card testId="soul-list">
        {notes.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t("soulNotes.empty")}</p>
        ) : (
          <>
            <p className="mb-3 text-xs text-muted-foreground">{t("soulNotes.defaultsNote")}</p>
            <ul className="space-y-2">
              {notes.map((note) =>
                editing?.id === note.id ? (
                  <li key={note.id} className="space-y-2 rounded-md border p-3" data-testid="soul-note-editor">
                    <input
                      name="editNote"
                      className={INPUT_CLASS}
                      value={editing.text}
                      disabled={busy}
                      autoFocus
                      autoComplete="off"
                      onChange={(e) => setEditing({ id: note.id, text: e.target.value })}
                      onKeyDown={(e) => {
                        if (isPlainEnter(e)) {
                          e.preventDefault();
                          saveEdit();
                        } else if (e.key === "Escape") {
                          setEditing(null);
                        }
                      }}
                    />
                    <WidthCounter text={editing.text} warn={false} />
                    <div className="flex gap-2">
                      <Button onClick={saveEdit} disabled={busy}>
                        <ActionIcon running={doing === "edit"} />
                        {t("soulNotes.save")}
                      </Button>
                      <Button variant="outline" onClick={() => setEditing(null)} disabled={busy}>
                        {t("soulNotes.cancel")}
                      </Button>
                    </div>
                  </li>
                ) : (
                  <li key={note.id} className="flex items-start gap-2 rounded-md border p-3" data-testid="soul-note">
                    <p className="min-w-0 flex-1 text-sm leading-relaxed break-words">{note.text}</p>
                    <IconButton
                      title={t("soulNotes.edit")}
                      disabled={busy}
                      onClick={() => {
                        setMessage(null);
                        setEditing({ id: note.id, text: note.text });
                      }}
                    >
                      <Pencil className="size-3.5" />
                    </IconButton>
                    <IconButton title={t("soulNotes.delete")} disabled={busy} onClick={() => setDeleting(note)} className="hover:text-destructive">
                      <Trash2 className="size-3.5" />
                    </IconButton>
                  </li>
                ),
              )}
            </ul>
          </>
        )}
      </Card>

      <MessageLine message={message} testId="soul-message" />

      <ConfirmDialog
        open={deleting !== null}
        title={t("soulNotes.confirmDeleteTitle")}
        description={t("soulNotes.confirmDeleteBody")}
        confirmText={t("soulNotes.delete")}
        danger
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
