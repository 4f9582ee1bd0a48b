import type { AnalysisPeriod, AnalysisView, WorkScheduleData } from "../../api/types";
import { cn } from "../../lib/cn";
import { formatMinutes } from "../../lib/format";
import { useLocaleStore, useT } from "../../stores/localeStore";
import { DoneTaskList } from "./DoneTaskList";
import { isWeekPeriod, PERIOD_TABS, percentOfPeriodStandard } from "./periods";
import { ProjectBreakdown } from "./ProjectBreakdown";
import { ReviewPanel } from "./ReviewPanel";
import { useAnalysis } from "./useAnalysis";

export function AnalysisPage() {
  const t = useT();
  const state = useAnalysis();
  const { period, view } = state;
  const hint = PERIOD_TABS.find((tab) => tab.period === period)?.hint ?? "";

  return (
    <div className="mx-auto w-full max-w-3xl space-y-5 p-8">
      <div>
        <h2 className="text-2xl font-semibold">{t("analysis.title")}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{t(hint)}</p>
      </div>

      <PeriodTabs period={period} onSelect={state.selectPeriod} />

      {state.loadError !== null && (
        <div
          className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm break-words text-destructive"
          data-testid="load-error"
        >
          {state.loadError}
        </div>
      )}

      {state.loading ? (
        <p className="text-sm text-muted-foreground">{t("common.loading")}</p>
      ) : (
        view && (
          <>
            <Totals view={view} period={period} schedule={state.schedule} />
            {isWeekPeriod(period) && view.byProject.length > 0 && <ProjectBreakdown entries={view.byProject} />}
            <DoneTaskList tasks={view.tasks} week={isWeekPeriod(period)} />
            <ReviewPanel
              period={period}
              report={view.report}
              taskCount={view.taskCount}
              analyzing={state.reviewing === period}
              busy={state.reviewing !== null}
              error={state.reviewError}
              onAnalyze={() => void state.analyze()}
            />
          </>
        )
      )}
    </div>
  );
}

function PeriodTabs({ period, onSelect }: { period: AnalysisPeriod; onSelect: (p: AnalysisPeriod) => void }) {
  const t = useT();
  return (
    <div className="flex gap-1 rounded-lg border p-1" role="tablist">
      {PERIOD_TABS.map((tab) => {
        const active = tab.period === period;
        return (
          <button
            key={tab.period}
            type="button"
            role="tab"
            aria-selected={active}
            data-testid={`tab-${tab.period}`}
            onClick={() => onSelect(tab.period)}
            className={cn(
              "min-w-0 flex-1 rounded-md px-3 py-1.5 text-sm transition-colors",
              active ? "bg-primary text-primary-foreground" : "text-muted-foreground hover:bg-accent hover:text-accent-foreground",
            )}
          >
            {t(tab.label)}
          </button>
        );
      })}
    </div>
  );
}

function Totals({ view, period, schedule }: { view: AnalysisView; period: AnalysisPeriod; schedule: WorkScheduleData | null }) {
  const t = useT();
  const locale = useLocaleStore((s) => s.locale);
  const percent = percentOfPeriodStandard(view.totalScore, period, schedule);
  return (
    <div className="grid grid-cols-2 gap-4" data-testid="totals">
      <div className="rounded-lg border bg-card p-4">
        <p className="text-xs text-muted-foreground">{t("analysis.completedTasks")}</p>
        <p className="mt-1 text-2xl font-semibold" data-testid="task-count">
          {t("common.items", { count: view.taskCount })}
        </p>
      </div>
      <div className="rounded-lg border bg-card p-4">
        <p className="text-xs text-muted-foreground">{t("common.totalWorkHours")}</p>
        <p className="mt-1 text-2xl font-semibold" data-testid="total-time">
          {formatMinutes(view.totalScore, locale)}
          <span className="ml-1 text-sm font-normal text-muted-foreground">{`（${percent}%）`}</span>
        </p>
      </div>
    </div>
  );
}
