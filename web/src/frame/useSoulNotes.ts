import { useEffect, useState } from "react";
import { api } from "../api/api";
import type { SoulNotesView } from "../api/types";
import { useQorBuild } from "../account/useQorBuild";
import { usePolling } from "../lib/usePolling";
import { useLocaleStore } from "../stores/localeStore";

export const TICKER_POLL_MS = 5000;
export const MIN_ROTATION_SECS = 5;

/** Equal when both are absent or every field and every note (id and text, in order) match. */
export function sameView(a: SoulNotesView | null, b: SoulNotesView | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.enabled === b.enabled &&
    a.intervalSecs === b.intervalSecs &&
    a.notes.length === b.notes.length &&
    a.notes.every((n, i) => n.id === b.notes[i].id && n.text === b.notes[i].text)
  );
}

/** A random index other than `current`; 0 with fewer than two notes. */
export function nextIndex(current: number, count: number, random: () => number = Math.random): number {
  if (count <= 1) return 0;
  for (;;) {
    const i = Math.floor(random() * count);
    if (i !== current) return i;
  }
}

/**
 * The soul notes of the signed-in account, asked for every 5 s in the
 * interface language. The poll starts over when the language changes; an
 * unchanged reply keeps the stored view, so rotation and typing go on
 * undisturbed.
 */
function useSoulNotesView(): { view: SoulNotesView | null; loggedIn: boolean } {
  const edition = useQorBuild();
  const locale = useLocaleStore((s) => s.locale);
  const [view, setView] = useState<SoulNotesView | null>(null);
  const [loggedIn, setLoggedIn] = useState(false);

  usePolling(
    async (stillCurrent) => {
      let signedIn = false;
      try {
        signedIn = (await api.qor.status()).loggedIn === true;
      } catch {
        // No status counts as signed out.
      }
      if (!stillCurrent()) return;
      setLoggedIn(signedIn);
      let next: SoulNotesView | null = null;
      if (signedIn) {
        try {
          next = await api.qor.getSoulNotes(locale);
        } catch {
          // No notes.
        }
        if (!stillCurrent()) return;
      }
      setView((old) => (sameView(old, next) ? old : next));
    },
    TICKER_POLL_MS,
    edition === true,
    locale,
  );

  return { view, loggedIn };
}

/** The note to show now, or null for the tagline. */
export function useShownSoulNote(): string | null {
  const { view, loggedIn } = useSoulNotesView();
  const [index, setIndex] = useState(0);
  const active = loggedIn && view !== null && view.enabled && view.notes.length > 0;

  useEffect(() => {
    if (!active || view === null) return;
    const count = view.notes.length;
    const choose = () => setIndex((c) => nextIndex(c, count));
    choose();
    const id = window.setInterval(choose, Math.max(MIN_ROTATION_SECS, view.intervalSecs) * 1000);
    return () => window.clearInterval(id);
  }, [active, view]);

  if (!active || view === null) return null;
  return view.notes[Math.min(index, view.notes.length - 1)].text;
}
