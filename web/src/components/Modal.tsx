import { useEffect, useId, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { useT } from "../stores/localeStore";
import { cn } from "../lib/cn";

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
  /** Extra classes for the panel, e.g. "max-w-sm" to narrow it. */
  className?: string;
}

/** The panel's width unless the caller gives its own: 28 rem. */
const DEFAULT_WIDTH = "max-w-md";

/**
 * The caller's classes, with the default width only when they set none. Of two
 * max-width utilities on one element the one Tailwind's stylesheet defines
 * later wins, whatever order the classes are written in, so a caller's wider
 * panel would silently stay at the default.
 */
function panelWidth(className: string | undefined): string {
  const own = className?.split(/\s+/).some((c) => c.startsWith("max-w-")) ?? false;
  return own ? (className ?? "") : cn(DEFAULT_WIDTH, className);
}

export function Modal({ open, onClose, title, children, className }: ModalProps) {
  const t = useT();
  const titleId = useId();

  useEffect(() => {
    if (!open) return;
    // Every open dialog listens on its own, so one Escape closes them all.
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, onClose]);

  if (!open) return null;
  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center p-4" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <div className="absolute inset-0 bg-black/50" onClick={onClose} data-testid="modal-backdrop" />
      <div
        className={cn("relative w-full rounded-lg border bg-card p-6 text-card-foreground shadow-lg", panelWidth(className))}
        data-testid="modal-panel"
      >
        <div className="mb-4 flex items-center justify-between gap-4">
          <h2 id={titleId} className="text-lg font-semibold">
            {title}
          </h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("common.close")}
            className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
          >
            <X className="size-4" />
          </button>
        </div>
        {children}
      </div>
    </div>,
    document.body,
  );
}
