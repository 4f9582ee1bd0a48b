import { useCallback, useRef, useState, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { useT } from "../stores/localeStore";
import { cn } from "../lib/cn";
import { Popup } from "./Popup";

export interface SelectOption<V extends string = string> {
  value: V;
  label: ReactNode;
}

export interface SelectProps<V extends string = string> {
  value: V | null | undefined;
  options: ReadonlyArray<SelectOption<V>>;
  onChange: (value: V) => void;
  placeholder?: ReactNode;
  className?: string;
  title?: string;
}

export function Select<V extends string = string>({ value, options, onChange, placeholder, className, title }: SelectProps<V>) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  const close = useCallback(() => setOpen(false), []);

  const selected = options.find((o) => o.value === value);
  return (
    <div ref={root} className={cn("relative w-full", className)} title={title}>
      <button
        ref={button}
        type="button"
        onClick={() => setOpen((o) => !o)}
        aria-haspopup="listbox"
        aria-expanded={open}
        className="flex h-9 w-full items-center justify-between gap-2 rounded-md border border-input bg-background px-3 text-left text-sm hover:bg-accent/50"
      >
        <span className={cn("flex min-w-0 items-center gap-2 truncate", !selected && "text-muted-foreground")}>
          {selected ? selected.label : (placeholder ?? t("common.selectPlaceholder"))}
        </span>
        <ChevronDown className={cn("size-4 shrink-0 opacity-60 transition-transform", open && "rotate-180")} />
      </button>
      {open && (
        <Popup
          owner={root}
          onClose={close}
          returnFocus={button}
          role="listbox"
          className="absolute left-0 top-full z-40 mt-1 max-h-56 w-full overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
        >
          {options.length === 0 ? (
            <div className="px-2 py-1.5 text-sm text-muted-foreground">{t("common.noOptions")}</div>
          ) : (
            options.map((o) => (
              <button
                key={o.value}
                type="button"
                role="option"
                aria-selected={o.value === value}
                onClick={() => {
                  onChange(o.value);
                  setOpen(false);
                }}
                className={cn(
                  "flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-left text-sm hover:bg-accent hover:text-accent-foreground",
                  o.value === value && "bg-accent text-accent-foreground",
                )}
              >
                {o.label}
              </button>
            ))
          )}
        </Popup>
      )}
    </div>
  );
}
