// State of the Analysis screen. Every reply is tied to the period it was asked
// for: a load that was overtaken by a later one, or a review of a period the
// user has since left, never changes what the selected tab shows.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { api } from "../../api/api";
import { errorText } from "../../api/invoke";
import type { AnalysisPeriod, AnalysisView, WorkScheduleData } from "../../api/types";

export interface PeriodView {
  period: AnalysisPeriod;
  data: AnalysisView;
}

export interface PeriodError {
  period: AnalysisPeriod;
  /** The back end's text, translated only when shown. */
  error: unknown;
}

export interface AnalysisState {
  period: AnalysisPeriod;
  /** The view of the selected period, or null while none has arrived. */
  view: AnalysisView | null;
  loadError: string | null;
  loading: boolean;
  /** The period whose review is running, or null. */
  reviewing: AnalysisPeriod | null;
  /** The failure of the selected period's last review. */
  reviewError: unknown;
  schedule: WorkScheduleData | null;
  selectPeriod: (period: AnalysisPeriod) => void;
  analyze: () => Promise<void>;
}

export function useAnalysis(): AnalysisState {
  const [period, setPeriod] = useState<AnalysisPeriod>("today");
  const [view, setView] = useState<PeriodView | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  // The screen loads its period as soon as it opens.
  const [loading, setLoading] = useState(true);
  const [reviewing, setReviewing] = useState<AnalysisPeriod | null>(null);
  const [reviewError, setReviewError] = useState<PeriodError | null>(null);
  const [schedule, setSchedule] = useState<WorkScheduleData | null>(null);

  const selected = useRef<AnalysisPeriod>(period);
  const lastLoad = useRef(0);
  const reviewRunning = useRef(false);

  const load = useCallback(async (p: AnalysisPeriod) => {
    const ticket = ++lastLoad.current;
    const current = () => ticket === lastLoad.current;
    setLoading(true);
    setLoadError(null);
    try {
      const data = await api.analysis.get(p);
      if (current()) setView({ period: p, data });
    } catch (e) {
      if (current()) setLoadError(errorText(e));
    } finally {
      if (current()) setLoading(false);
    }
  }, []);

  // Both calls leave as the screen is first put in place, before it is
  // painted: a quick reply is then drawn in the screen's first frame, with
  // no frame of the loading line before it.
  useLayoutEffect(() => {
    let live = true;
    api.qor.getWorkSchedule().then(
      (s) => live && setSchedule(s ?? null),
      () => live && setSchedule(null),
    );
    return () => {
      live = false;
    };
  }, []);

  useLayoutEffect(() => {
    void load(period);
  }, [period, load]);

  const selectPeriod = useCallback((p: AnalysisPeriod) => {
    selected.current = p;
    setPeriod(p);
  }, []);

  const analyze = useCallback(async () => {
    if (reviewRunning.current) return;
    reviewRunning.current = true;
    const p = selected.current;
    setReviewing(p);
    setReviewError(null);
    try {
      await api.analysis.analyze(p);
      // The tab that was left reloads anyway when the user comes back.
      if (selected.current === p) await load(p);
    } catch (e) {
      setReviewError({ period: p, error: e });
    } finally {
      reviewRunning.current = false;
      setReviewing(null);
    }
  }, [load]);

  return {
    period,
    view: view && view.period === period ? view.data : null,
    loadError,
    loading,
    reviewing,
    reviewError: reviewError && reviewError.period === period ? reviewError.error : null,
    schedule,
    selectPeriod,
    analyze,
  };
}
