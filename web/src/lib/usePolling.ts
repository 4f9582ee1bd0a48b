import { useEffect } from "react";
import { useStableCallback } from "./useStableCallback";

/** Whether the run that was handed this function is still the one in force. */
export type StillCurrent = () => boolean;

/**
 * Runs `task` at once and then every `ms` milliseconds while `enabled`. A
 * change of `restartKey` (or of `enabled`) starts over: the old timer stops,
 * and the task of the old run learns through `stillCurrent` that its replies
 * came too late to be stored. The latest `task` always runs, so it may read
 * fresh props without restarting the poll.
 */
export function usePolling(task: (stillCurrent: StillCurrent) => unknown, ms: number, enabled = true, restartKey: unknown = null) {
  const run = useStableCallback(task);
  useEffect(() => {
    if (!enabled) return;
    let current = true;
    const stillCurrent = () => current;
    void run(stillCurrent);
    const id = window.setInterval(() => void run(stillCurrent), ms);
    return () => {
      current = false;
      window.clearInterval(id);
    };
  }, [enabled, ms, restartKey, run]);
}
