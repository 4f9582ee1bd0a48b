import { useEffect, useRef, type ReactNode, type RefObject } from "react";
import { DismissableLayer } from "@radix-ui/react-dismissable-layer";

export interface PopupProps {
  /** The component the pop-up belongs to (its button and field): a press there is not outside. */
  owner: RefObject<HTMLElement | null>;
  onClose: () => void;
  /** Where the focus goes when Escape closes the pop-up with the focus inside it. */
  returnFocus?: RefObject<HTMLElement | null>;
  className?: string;
  children: ReactNode;
  role?: string;
  "data-testid"?: string;
}

/**
 * A list or calendar hanging under its field. It is a layer of its own, so
 * Escape closes it and not the dialog around it; a mouse press outside its
 * owner closes it too.
 */
export function Popup({ owner, onClose, returnFocus, className, children, role, "data-testid": testId }: PopupProps) {
  useEffect(() => {
    const onPointer = (e: MouseEvent) => {
      if (owner.current && !owner.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", onPointer);
    return () => document.removeEventListener("mousedown", onPointer);
  }, [owner, onClose]);

  const layer = useRef<HTMLDivElement>(null);
  const escape = () => {
    if (layer.current?.contains(document.activeElement)) returnFocus?.current?.focus();
  };

  return (
    <DismissableLayer
      ref={layer}
      role={role}
      className={className}
      data-testid={testId}
      onDismiss={onClose}
      onEscapeKeyDown={escape}
      // Presses are judged against the owner above; moving the focus away leaves it open.
      onPointerDownOutside={(e) => e.preventDefault()}
      onFocusOutside={(e) => e.preventDefault()}
    >
      {children}
    </DismissableLayer>
  );
}
