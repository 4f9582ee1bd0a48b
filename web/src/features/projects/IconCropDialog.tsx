import { useEffect, useRef, useState, type PointerEvent } from "react";
import { ImagePlus, RotateCcw } from "lucide-react";
import { api } from "../../api/api";
import { errorText } from "../../api/invoke";
import type { ProjectIconImage } from "../../api/types";
import { Modal } from "../../components/Modal";
import { Button } from "../../components/Button";
import { useT } from "../../stores/localeStore";
import {
  VIEWPORT,
  ZOOM_MAX,
  ZOOM_MIN,
  ZOOM_STEP,
  clampOffset,
  clampZoom,
  cropRect,
  displayedSize,
  zoomPercent,
  type Offset,
} from "./cropGeometry";

export interface IconCropDialogProps {
  open: boolean;
  onClose: () => void;
  /** Receives the cropped 256 × 256 PNG as a data URL; the dialog stays open until the caller closes it. */
  onConfirm: (dataUrl: string) => void;
}

interface Drag {
  pointerX: number;
  pointerY: number;
  from: Offset;
}

const ORIGIN: Offset = { x: 0, y: 0 };

/** Picks an image file and frames the square part of it that becomes the icon. */
export function IconCropDialog({ open, onClose, onConfirm }: IconCropDialogProps) {
  const t = useT();
  const [path, setPath] = useState<string | null>(null);
  const [preview, setPreview] = useState<ProjectIconImage | null>(null);
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState<Offset>(ORIGIN);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const drag = useRef<Drag | null>(null);
  // Replies that arrive after the dialog was closed (or reopened) are dropped.
  const session = useRef(0);

  useEffect(() => {
    session.current += 1;
    if (!open) return;
    setPath(null);
    setPreview(null);
    setZoom(1);
    setOffset(ORIGIN);
    setBusy(false);
    setError(null);
    drag.current = null;
  }, [open]);

  const pw = preview?.previewWidth ?? 0;
  const ph = preview?.previewHeight ?? 0;
  const { dw, dh } = displayedSize(pw, ph, zoom);

  const pick = async () => {
    const mine = session.current;
    setError(null);
    try {
      const picked = await api.icons.pick();
      if (mine !== session.current || picked === null) return;
      setBusy(true);
      const image = await api.icons.preview(picked);
      if (mine !== session.current) return;
      setPath(picked);
      setPreview(image);
      setZoom(1);
      setOffset(ORIGIN);
    } catch (e) {
      if (mine === session.current) setError(errorText(e));
    } finally {
      if (mine === session.current) setBusy(false);
    }
  };

  const confirm = async () => {
    if (!path || !preview) return;
    const mine = session.current;
    setBusy(true);
    setError(null);
    try {
      const dataUrl = await api.icons.crop(path, cropRect(preview, zoom, offset));
      if (mine === session.current) onConfirm(dataUrl);
    } catch (e) {
      if (mine === session.current) setError(errorText(e));
    } finally {
      if (mine === session.current) setBusy(false);
    }
  };

  const changeZoom = (value: number) => {
    const z = clampZoom(value);
    const size = displayedSize(pw, ph, z);
    setZoom(z);
    setOffset((o) => clampOffset(o, size.dw, size.dh));
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (!preview) return;
    drag.current = { pointerX: e.clientX, pointerY: e.clientY, from: offset };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    setOffset(clampOffset({ x: d.from.x + e.clientX - d.pointerX, y: d.from.y + e.clientY - d.pointerY }, dw, dh));
  };
  const endDrag = () => {
    drag.current = null;
  };

  return (
    <Modal open={open} onClose={onClose} title={t("iconPicker.title")} className="max-w-md">
      <div className="flex flex-col items-center gap-4">
        {/* The image is the viewport's background, which its rounded corners clip
            without an overflow clip (which WebKitGTK fails to paint over a moved image). */}
        <div
          className="relative box-content select-none rounded-lg border bg-muted bg-no-repeat"
          style={{
            width: VIEWPORT,
            height: VIEWPORT,
            touchAction: "none",
            cursor: preview ? "grab" : undefined,
            backgroundImage: preview ? `url("${preview.dataUrl}")` : undefined,
            backgroundSize: preview ? `${dw}px ${dh}px` : undefined,
            backgroundPosition: preview ? `${VIEWPORT / 2 - dw / 2 + offset.x}px ${VIEWPORT / 2 - dh / 2 + offset.y}px` : undefined,
          }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
          data-testid="crop-viewport"
        >
          {busy ? (
            <div className="absolute inset-0 flex items-center justify-center rounded-lg bg-muted/70 text-sm text-muted-foreground">
              {t("common.processing")}
            </div>
          ) : (
            !preview && (
              <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 px-6 text-center text-sm text-muted-foreground">
                <ImagePlus className="size-8" />
                {t("iconPicker.hint")}
              </div>
            )
          )}
        </div>

        {preview && (
          <div className="flex w-full items-center gap-3 text-sm">
            <span className="shrink-0">{t("iconPicker.zoom")}</span>
            <input
              type="range"
              min={ZOOM_MIN}
              max={ZOOM_MAX}
              step={ZOOM_STEP}
              value={zoom}
              onChange={(e) => changeZoom(Number(e.target.value))}
              className="min-w-0 flex-1 accent-primary"
              aria-label={t("iconPicker.zoom")}
            />
            <span className="w-12 shrink-0 text-right tabular-nums" data-testid="zoom-percent">
              {zoomPercent(zoom)}
            </span>
            <button
              type="button"
              onClick={() => {
                setZoom(1);
                setOffset(ORIGIN);
              }}
              title={t("iconPicker.reset")}
              aria-label={t("iconPicker.reset")}
              className="rounded-md p-1 text-muted-foreground hover:bg-accent hover:text-foreground"
            >
              <RotateCcw className="size-4" />
            </button>
          </div>
        )}

        {error && (
          <p className="w-full text-sm break-words text-destructive" role="alert">
            {error}
          </p>
        )}

        <div className="flex w-full flex-wrap justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button variant="outline" onClick={() => void pick()} disabled={busy} data-testid="crop-pick">
            {t(path ? "iconPicker.reselect" : "iconPicker.pick")}
          </Button>
          <Button onClick={() => void confirm()} disabled={!path || !preview || busy} data-testid="crop-ok">
            {t("common.ok")}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
