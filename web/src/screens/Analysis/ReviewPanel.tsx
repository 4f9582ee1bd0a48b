import { Sparkles } from "lucide-react";
import type { AnalysisPeriod, AnalysisReport } from "../../api/types";
import { Button } from "../../components/Button";
import { MarkdownView } from "../../components/MarkdownView";
import { translateError } from "../../i18n/translate";
import { formatDateTime } from "../../lib/dates";
import { useT } from "../../stores/localeStore";
import { generateLabelKey, showsOverwriteNote } from "./periods";

export interface ReviewPanelProps {
  period: AnalysisPeriod;
  report: AnalysisReport | null;
  taskCount: number;
  /** A review of this period is running. */
  analyzing: boolean;
  /** A review of any period is running: only one at a time. */
  busy: boolean;
  error: unknown;
  onAnalyze: () => void;
}

/** The stored AI review of the period and the button that (re)generates it. */
export function ReviewPanel({ period, report, taskCount, analyzing, busy, error, onAnalyze }: ReviewPanelProps) {
  const t = useT();
  return (
    <section className="space-y-3" data-testid="review-panel">
      <h3 className="flex items-center gap-2 text-sm font-semibold">
        <Sparkles className="size-4" />
        {t("analysis.aiSection")}
      </h3>
      {error !== null && error !== undefined && (
        <div
          className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm break-words text-destructive"
          data-testid="review-error"
        >
          {translateError(t, error)}
        </div>
      )}
      {report ? (
        <>
          <p className="text-xs text-muted-foreground" data-testid="report-meta">
            {t("analysis.generatedAt", { time: formatDateTime(report.createdAt, "yyyy-MM-dd HH:mm") })}
            {showsOverwriteNote(period) && t("analysis.overwriteNote")}
          </p>
          <div className="rounded-lg border bg-card p-4" data-testid="report-content">
            <MarkdownView content={report.content} />
          </div>
          <Button onClick={onAnalyze} disabled={busy} data-testid="reanalyze">
            <Sparkles className="size-4" />
            {analyzing ? t("detail.analyzing") : t("analysis.reanalyze")}
          </Button>
        </>
      ) : (
        <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed p-6 text-center">
          <p className="text-sm text-muted-foreground">{t("analysis.analyzeHint")}</p>
          <Button onClick={onAnalyze} disabled={busy || taskCount === 0} data-testid="generate-analysis">
            <Sparkles className="size-4" />
            {t(generateLabelKey(analyzing, taskCount))}
          </Button>
        </div>
      )}
    </section>
  );
}
