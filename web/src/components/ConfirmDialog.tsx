import type { ReactNode } from "react";
import { Modal } from "./Modal";
import { Button } from "./Button";
import { useT } from "../stores/localeStore";

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  description: ReactNode;
  confirmText?: ReactNode;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Never closes itself: the caller sets `open` false in its callbacks. */
export function ConfirmDialog({ open, title, description, confirmText, danger = false, onConfirm, onCancel }: ConfirmDialogProps) {
  const t = useT();
  return (
    <Modal open={open} onClose={onCancel} title={title}>
      <div className="text-sm text-muted-foreground">{description}</div>
      <div className="mt-6 flex justify-end gap-2">
        <Button variant="outline" onClick={onCancel}>
          {t("common.cancel")}
        </Button>
        {/* Opens with the focus here, so Enter confirms and Escape cancels. */}
        <Button variant={danger ? "destructive" : "primary"} onClick={onConfirm} data-autofocus>
          {confirmText ?? t("common.confirm")}
        </Button>
      </div>
    </Modal>
  );
}
