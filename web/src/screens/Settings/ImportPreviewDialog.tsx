import type { ImportMode, ImportPreview } from "../../api/types";
import { Button } from "../../components/Button";
import { Modal } from "../../components/Modal";
import { useT } from "../../stores/localeStore";

export interface ImportPreviewDialogProps {
  open: boolean;
  preview: ImportPreview | null;
  /** An import is running: the choice cannot be made twice. */
  busy?: boolean;
  onCancel: () => void;
  onImport: (mode: ImportMode) => void;
}

/** What the archive holds and how much of it is new, then merge or replace. */
export function ImportPreviewDialog({ open, preview, busy = false, onCancel, onImport }: ImportPreviewDialogProps) {
  const t = useT();
  const rows: Array<[string, number, number]> = preview
    ? [
        ["nav.projects", preview.projects, preview.newProjects],
        ["nav.tasks", preview.tasks, preview.newTasks],
        ["import.reports", preview.reports, preview.newReports],
        ["import.logs", preview.logs, preview.newLogs],
      ]
    : [];
  return (
    <Modal open={open && preview !== null} onClose={onCancel} title={t("import.title")} className="max-w-lg">
      <p className="mb-4 text-sm text-muted-foreground">{t("import.hint")}</p>
      <table className="w-full text-sm" data-testid="import-preview">
        <thead>
          <tr className="border-b text-left text-xs text-muted-foreground">
            <th className="py-1.5 font-medium">{t("import.type")}</th>
            <th className="py-1.5 text-right font-medium">{t("import.fileCount")}</th>
            <th className="py-1.5 text-right font-medium">{t("import.newCount")}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([label, inFile, fresh]) => (
            <tr key={label} className="border-b last:border-b-0">
              <td className="py-1.5">{t(label)}</td>
              <td className="py-1.5 text-right tabular-nums">{inFile}</td>
              <td className="py-1.5 text-right tabular-nums">{fresh}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="mt-6 flex flex-wrap justify-end gap-2">
        <Button variant="outline" onClick={onCancel} disabled={busy} data-testid="import-cancel">
          {t("common.cancel")}
        </Button>
        <Button variant="destructiveOutline" onClick={() => onImport("replace")} disabled={busy} data-testid="import-replace">
          {t("import.replace")}
        </Button>
        <Button onClick={() => onImport("merge")} disabled={busy} data-testid="import-merge">
          {t("import.merge")}
        </Button>
      </div>
    </Modal>
  );
}
