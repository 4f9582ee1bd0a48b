import { useT } from "../stores/localeStore";
import { useShownSoulNote } from "./useSoulNotes";
import { useTypewriter } from "./useTypewriter";

/** The line under the brand name: a soul note typed out, or the tagline. */
export function SoulNoteTicker() {
  const t = useT();
  const note = useShownSoulNote();
  const { typed, typing } = useTypewriter(note);

  if (note === null) {
    return (
      <p className="mt-1 text-xs break-words text-muted-foreground" data-testid="soul-note-ticker">
        {t("brand.tagline")}
      </p>
    );
  }
  return (
    <p className="mt-1 line-clamp-2 min-h-8 text-xs break-words text-muted-foreground" data-testid="soul-note-ticker" title={note}>
      {typed}
      {typing && (
        <span className="animate-pulse" aria-hidden>
          ▍
        </span>
      )}
    </p>
  );
}
