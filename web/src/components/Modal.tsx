import { useLayoutEffect, useRef, type ReactNode } from "react";
import * as Dialog from "@radix-ui/react-dialog";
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

/** Marks the control a dialog focuses when it opens, e.g. a confirmation's confirming button. */
const AUTOFOCUS_ATTRIBUTE = "data-autofocus";

const FOCUSABLE = 'input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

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

/**
 * The one dialog frame. Focus moves in when it opens (to the control marked
 * with `data-autofocus`, else the first control of its content, never the
 * close button of its head), Tab stays inside, Escape closes only the
 * innermost layer (an open list or calendar inside comes first), nothing
 * behind it can be clicked, and focus goes back to the control that opened it.
 */
export function Modal({ open, onClose, title, children, className }: ModalProps) {
  const t = useT();
  const body = useRef<HTMLDivElement>(null);
  const opener = useRef<HTMLElement | null>(null);

  // Layout effects run before the dialog's own focus moves in, so the opener
  // is still the focused element here.
  useLayoutEffect(() => {
    if (open) opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }, [open]);

  const focusFirst = (e: Event) => {
    const content = body.current;
    if (!content) return;
    const target = content.querySelector<HTMLElement>(`[${AUTOFOCUS_ATTRIBUTE}]:not([disabled])`) ?? content.querySelector<HTMLElement>(FOCUSABLE);
    if (!target) return; // The panel itself takes the focus.
    e.preventDefault();
    target.focus();
  };

  const focusOpener = (e: Event) => {
    e.preventDefault();
    const back = opener.current;
    opener.current = null;
    if (back?.isConnected) back.focus();
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <div className="fixed inset-0 z-50 flex items-center justify-center p-4">
          {/* The layer turns pointer events off behind the panel; the backdrop takes them back to close on a click. */}
          <div className="pointer-events-auto absolute inset-0 bg-black/50" onClick={onClose} data-testid="modal-backdrop" />
          <Dialog.Content
            aria-modal="true"
            aria-describedby={undefined}
            onOpenAutoFocus={focusFirst}
            onCloseAutoFocus={focusOpener}
            // The backdrop's own click closes; a press that starts on it must not close twice.
            onPointerDownOutside={(e) => e.preventDefault()}
            className={cn("relative w-full rounded-lg border bg-card p-6 text-card-foreground shadow-lg outline-none", panelWidth(className))}
            data-testid="modal-panel"
          >
            <div className="mb-4 flex items-center justify-between gap-4">
              <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
              <button
                type="button"
                onClick={onClose}
                aria-label={t("common.close")}
                className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
              >
                <X className="size-4" />
              </button>
            </div>
            <div ref={body}>{children}</div>
          </Dialog.Content>
        </div>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
