import { useEffect } from "react";
import { Download, ExternalLink, RefreshCw, RotateCcw } from "lucide-react";
import { openUrl } from "../api/shell";
import { Button } from "../components/Button";
import { translateError } from "../i18n/translate";
import { cn } from "../lib/cn";
import { useT } from "../stores/localeStore";
import { useUpdaterStore } from "./updaterStore";
import { WEBSITE_URL } from "./website";

const GREEN = "text-sm text-green-600 dark:text-green-400";

/** The Updates card at the end of the Settings screen. */
export function UpdateSection() {
  const t = useT();
  const s = useUpdaterStore();

  useEffect(() => {
    void useUpdaterStore.getState().init();
  }, []);

  const checking = s.status === "checking";
  const busy = checking || s.status === "downloading";
  const version = s.availableVersion ?? "";
  const percent = s.progress === null ? null : Math.round(s.progress * 100);

  return (
    <section className="rounded-lg border bg-card p-5 text-card-foreground" data-testid="update-card">
      <h3 className="text-base font-semibold">{t("update.title")}</h3>
      <p className="mt-1 mb-4 text-xs text-muted-foreground" data-testid="update-current">
        {t("update.currentVersion")} {s.currentVersion || "…"}
      </p>

      {s.capability === "website" ? (
        <div className="space-y-3">
          <p className="text-sm text-muted-foreground">{t("update.websiteHint")}</p>
          <Button variant="outline" data-testid="update-website" onClick={() => void openUrl(WEBSITE_URL)}>
            <ExternalLink className="size-4" aria-hidden /> {t("update.websiteGo")}
          </Button>
        </div>
      ) : (
        <div className="space-y-3">
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="outline" data-testid="update-check" disabled={busy} onClick={() => void s.check()}>
              <RefreshCw className={cn("size-4", checking && "animate-spin")} aria-hidden />
              {checking ? t("update.checking") : t("update.check")}
            </Button>
            {s.status === "available" && (
              <Button data-testid="update-download" onClick={() => void s.download()}>
                <Download className="size-4" aria-hidden />
                {t("update.download", { version })}
              </Button>
            )}
            {s.status === "done" && (
              <Button data-testid="update-relaunch" onClick={() => void s.relaunch()}>
                <RotateCcw className="size-4" aria-hidden /> {t("update.relaunch")}
              </Button>
            )}
          </div>
          <UpdateStatusLine percent={percent} />
        </div>
      )}
    </section>
  );
}

/** What the last check or download came to, under the buttons. */
function UpdateStatusLine({ percent }: { percent: number | null }) {
  const t = useT();
  const s = useUpdaterStore();
  switch (s.status) {
    case "available":
      return (
        <div className="space-y-2">
          <p role="status" data-testid="update-status" className={GREEN}>
            {t("update.available", { version: s.availableVersion ?? "" })}
          </p>
          {s.notes && (
            <div
              data-testid="update-notes"
              className="max-h-32 overflow-y-auto rounded-md border p-3 text-xs whitespace-pre-wrap text-muted-foreground"
            >
              {s.notes}
            </div>
          )}
        </div>
      );
    case "idle":
      return s.upToDate ? (
        <p role="status" data-testid="update-status" className={GREEN}>
          {t("update.upToDate")}
        </p>
      ) : null;
    case "downloading":
      return (
        <div className="space-y-2">
          <p role="status" data-testid="update-status" className="text-sm">
            {percent === null ? t("update.downloading") : t("update.downloadingPercent", { percent })}
          </p>
          <div className="h-1.5 w-full overflow-hidden rounded-full bg-muted" data-testid="update-progress">
            <div
              className="h-full rounded-full bg-primary transition-[width]"
              style={{ width: `${percent ?? 30}%` }}
            />
          </div>
        </div>
      );
    case "done":
      return (
        <p role="status" data-testid="update-status" className={GREEN}>
          {t("update.done")}
        </p>
      );
    case "error":
      return (
        <p role="alert" data-testid="update-status" className="text-sm break-words text-destructive">
          {t("update.failed", { error: s.error ? translateError(t, s.error) : "" })}
        </p>
      );
    default:
      return null;
  }
}
