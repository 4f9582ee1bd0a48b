import type { ReactNode } from "react";
import { cn } from "../lib/cn";

/** A borderless icon-only button whose tooltip doubles as its accessible name. */
export function IconButton({
  title,
  onClick,
  disabled,
  children,
  className,
  testId,
}: {
  title: string;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
  className?: string;
  testId?: string;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      disabled={disabled}
      data-testid={testId}
      className={cn(
        "rounded-md p-1.5 text-muted-foreground transition-colors hover:bg-accent hover:text-foreground disabled:pointer-events-none disabled:opacity-30",
        className,
      )}
    >
      {children}
    </button>
  );
}
