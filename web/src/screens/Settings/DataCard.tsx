import { useRef, useState } from "react";
import { Download, Trash2, Upload } from "lucide-react";
import { api } from "../../api/api";
import { errorText } from "../../api/invoke";
import type { ImportMode, ImportPreview, ImportStats } from "../../api/types";
import { Button } from "../../components/Button";
import type { Translate } from "../../i18n/translate";
import { useT } from "../../stores/localeStore";
import { ClearDataDialog } from "./ClearDataDialog";
import { ImportPreviewDialog } from "./ImportPreviewDialog";
import { MessageLine, SettingsCard, type Message } from "./SettingsCard";

/** The import's counts, followed directly by the note to switch pages. */
export function importSummaryText(t: Translate, s: ImportStats): string {
  const counts = {
    pc: s.projectsCreated,
    pu: s.projectsUpdated,
    tc: s.tasksCreated,
    tu: s.tasksUpdated,
    rc: s.reportsCreated,
    ru: s.reportsUpdated,
    lc: s.logsCreated,
    lu: s.logsUpdated,
  };
  return t("settings.importSummary", counts) + t("settings.importRefreshNote");
}

interface PendingImport {
  path: string;
  preview: ImportPreview;
}

/**
 * Export, import and clearing. The back end's failures are Chinese sentences
 * that are shown as they come. At most one of the three runs at a time.
 */
export function DataCard() {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [message, setMessage] = useState<Message | null>(null);
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [clearOpen, setClearOpen] = useState(false);

  /** Runs one data operation with the three buttons disabled. */
  const exclusive = async (work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setMessage(null);
    try {
      await work();
    } catch (e) {
      setMessage({ kind: "err", text: errorText(e) });
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const exportData = () =>
    exclusive(async () => {
      const path = await api.backup.export();
      if (path) setMessage({ kind: "ok", text: t("settings.exportedTo", { path }) });
    });

  const chooseImport = async () => {
    setMessage(null);
    try {
      const path = await api.backup.pickFile();
      if (!path) return;
      const preview = await api.backup.preview(path);
      setPending({ path, preview });
    } catch (e) {
      setMessage({ kind: "err", text: errorText(e) });
    }
  };

  const runImport = (mode: ImportMode) => {
    const chosen = pending;
    if (!chosen) return;
    void exclusive(async () => {
      try {
        const stats = await api.backup.import(chosen.path, mode);
        setMessage({ kind: "ok", text: importSummaryText(t, stats) });
      } finally {
        setPending(null);
      }
    });
  };

  const clearAll = () => {
    setClearOpen(false);
    void exclusive(async () => {
      await api.backup.clear();
      setMessage({ kind: "ok", text: t("settings.cleared") });
    });
  };

  return (
    <SettingsCard title={t("settings.dataTitle")} hint={t("settings.dataHint")} testId="data-card">
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={() => void exportData()} disabled={busy} data-testid="export-data">
          <Download className="size-4" />
          {t("settings.exportData")}
        </Button>
        <Button variant="outline" onClick={() => void chooseImport()} disabled={busy} data-testid="import-data">
          <Upload className="size-4" />
          {t("settings.importData")}
        </Button>
        <Button variant="destructiveOutline" onClick={() => setClearOpen(true)} disabled={busy} data-testid="clear-data">
          <Trash2 className="size-4" />
          {t("settings.clearAll")}
        </Button>
      </div>
      <div className="mt-3">
        <MessageLine message={message} testId="data-message" />
      </div>
      <ImportPreviewDialog
        open={pending !== null}
        preview={pending?.preview ?? null}
        busy={busy}
        onCancel={() => setPending(null)}
        onImport={runImport}
      />
      <ClearDataDialog open={clearOpen} onCancel={() => setClearOpen(false)} onConfirm={clearAll} />
    </SettingsCard>
  );
}
