import { Sparkles } from "lucide-react";
import type { AiLogEntry } from "../../api/types";
import { Button } from "../../components/Button";
import { MarkdownView } from "../../components/MarkdownView";
import { cn } from "../../lib/cn";
import { useT } from "../../stores/localeStore";

export interface OpenLog {
  date: string;
  content: string;
}

export interface ReviewSectionProps {
  logs: readonly AiLogEntry[];
  openLog: OpenLog | null;
  analyzing: boolean;
  onAnalyze: () => void;
  onOpenLog: (date: string) => void;
}

/** Today's review on demand and the stored review logs, one chip per day. */
export function ReviewSection({ logs, openLog, analyzing, onAnalyze, onOpenLog }: ReviewSectionProps) {
  const t = useT();
  return (
    <section className="space-y-3 pt-4" data-testid="review-section">
      <h3 className="flex items-center gap-2 text-base font-semibold">
        <Sparkles className="size-4" />
        {t("detail.aiReview")}
      </h3>
      <div className="flex flex-wrap items-center gap-3">
        <Button onClick={onAnalyze} disabled={analyzing} data-testid="generate-review" className="shrink-0">
          <Sparkles className="size-4" />
          {analyzing ? t("detail.analyzing") : t("detail.generateReview")}
        </Button>
        <p className="min-w-0 flex-1 text-xs text-muted-foreground">{t("detail.reviewHint")}</p>
      </div>
      {logs.length > 0 && (
        <div className="flex flex-wrap gap-2" data-testid="log-chips">
          {logs.map((log) => {
            const active = openLog?.date === log.logDate;
            return (
              <button
                key={log.logDate}
                type="button"
                onClick={() => onOpenLog(log.logDate)}
                aria-pressed={active}
                className={cn(
                  "rounded-full border px-3 py-1 text-xs tabular-nums transition-colors",
                  active ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
                )}
              >
                {log.logDate}
              </button>
            );
          })}
        </div>
      )}
      {openLog && (
        <div className="space-y-2" data-testid="open-log">
          <p className="text-xs text-muted-foreground">{t("detail.logMeta", { date: openLog.date })}</p>
          <div className="rounded-lg border bg-card p-4">
            <MarkdownView content={openLog.content} />
          </div>
        </div>
      )}
    </section>
  );
}
