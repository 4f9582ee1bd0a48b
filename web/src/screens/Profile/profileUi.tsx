import { useRef, useState, type ReactNode } from "react";
import { LoaderCircle, type LucideIcon } from "lucide-react";
import { translateError } from "../../i18n/translate";
import { cn } from "../../lib/cn";
import { useT } from "../../stores/localeStore";

export type MessageKind = "ok" | "err" | "info";

export interface TabMessage {
  kind: MessageKind;
  text: string;
}

/** One card of a tab. */
export function Card({ children, className, testId }: { children: ReactNode; className?: string; testId?: string }) {
  return (
    <section className={cn("rounded-lg border bg-card p-5 text-card-foreground", className)} data-testid={testId}>
      {children}
    </section>
  );
}

/** What a tab shows to a signed-out user: one card with its sign-in line. */
export function LoginRequired({ text }: { text: string }) {
  return (
    <Card testId="login-required">
      <p className="text-sm text-muted-foreground">{text}</p>
    </Card>
  );
}

const KIND_CLASS: Record<MessageKind, string> = {
  ok: "text-green-600 dark:text-green-400",
  err: "text-destructive",
  info: "text-amber-600 dark:text-amber-400",
};

/** An action's outcome: green for success, the destructive colour for a failure, amber for a notice. */
export function MessageLine({ message, testId = "tab-message" }: { message: TabMessage | null; testId?: string }) {
  if (!message) return null;
  return (
    <p role={message.kind === "err" ? "alert" : "status"} data-testid={testId} data-kind={message.kind} className={cn("text-sm break-words", KIND_CLASS[message.kind])}>
      {message.text}
    </p>
  );
}

/** The small line shown while a long action runs. */
export function BusyLine({ busy }: { busy: boolean }) {
  const t = useT();
  if (!busy) return null;
  return (
    <p className="text-xs text-muted-foreground" data-testid="busy-line">
      {t("qor.busy")}
    </p>
  );
}

/**
 * The busy flag and result line of a tab's actions. `run` ignores a second
 * action while one runs, clears the line when it starts, and shows the line
 * the work returns or its failure through the error translator. `doing`
 * names the action that runs, so its button can show a spinner.
 */
export function useTabAction() {
  const t = useT();
  const [doing, setDoing] = useState<string | null>(null);
  const [message, setMessage] = useState<TabMessage | null>(null);
  const running = useRef(false);

  const run = async (name: string, work: () => Promise<TabMessage | null | void>): Promise<void> => {
    if (running.current) return;
    running.current = true;
    setDoing(name);
    setMessage(null);
    try {
      const outcome = await work();
      if (outcome) setMessage(outcome);
    } catch (e) {
      setMessage({ kind: "err", text: translateError(t, e) });
    } finally {
      running.current = false;
      setDoing(null);
    }
  };

  return { busy: doing !== null, doing, message, setMessage, run };
}

/** A button's icon (if it has one), or a turning spinner while its action runs. */
export function ActionIcon({ running, icon: Icon }: { running: boolean; icon?: LucideIcon }) {
  if (running) return <LoaderCircle className="size-4 animate-spin" aria-hidden data-testid="action-spinner" />;
  return Icon ? <Icon className="size-4" aria-hidden /> : null;
}
