import type { ReactNode } from "react";

export const INPUT_CLASS =
  "h-9 w-full min-w-0 rounded-md border border-input bg-background px-3 text-sm placeholder:text-muted-foreground focus:outline-2 focus:outline-offset-1";
export const LABEL_CLASS = "mb-1.5 block text-sm font-medium";

export type MessageKind = "ok" | "err";

export interface Message {
  kind: MessageKind;
  text: string;
}

/** One section of the settings page: a heading, a hint under it, its controls. */
export function SettingsCard({ title, hint, children, testId }: { title: ReactNode; hint: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <section className="rounded-lg border bg-card p-5 text-card-foreground" data-testid={testId}>
      <h3 className="text-base font-semibold">{title}</h3>
      <p className="mt-1 mb-4 text-xs text-muted-foreground">{hint}</p>
      {children}
    </section>
  );
}

/** A section's result line: green for success, the destructive colour for a failure. */
export function MessageLine({ message, testId }: { message: Message | null; testId: string }) {
  if (!message) return null;
  return (
    <p
      role={message.kind === "err" ? "alert" : "status"}
      data-testid={testId}
      data-kind={message.kind}
      className={
        message.kind === "ok"
          ? "text-sm wrap-anywhere text-green-600 dark:text-green-400"
          : "text-sm break-words text-destructive"
      }
    >
      {message.text}
    </p>
  );
}
