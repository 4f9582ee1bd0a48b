// The updater's commands. The back end fetches the manifest, downloads the
// package, checks its signature and puts it in place; the page only asks and
// listens to the download's progress.
import { bridge, NO_BRIDGE_ERROR } from "../api/bridge";
import { invoke } from "../api/invoke";

/** An update the last check found; `rid` is the back end's handle of it. */
export interface UpdateOffer {
  rid: number;
  version: string;
  body?: string | null;
  date?: string | null;
  currentVersion?: string;
}

export type DownloadEvent =
  | { event: "Started"; data?: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The offered update, or null when there is none newer than this version. */
export async function checkForUpdate(): Promise<UpdateOffer | null> {
  const reply = await invoke<UpdateOffer | null>("plugin:updater|check");
  return reply && typeof reply.version === "string" ? reply : null;
}

let channels = 0;

/**
 * Downloads and installs `offer`, reporting on `onEvent` as the download
 * goes. The progress channel is an event of this download's own, heard
 * before the download is asked for, so not even its start is missed.
 */
export async function downloadAndInstall(offer: UpdateOffer, onEvent: (e: DownloadEvent) => void): Promise<void> {
  const b = bridge();
  if (!b) throw NO_BRIDGE_ERROR;
  // Unique across page loads too: a listener of an earlier page may linger.
  const channel = `updater://progress/${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}-${++channels}`;
  let stop: (() => unknown) | undefined;
  try {
    const registered = b.listen(channel, (payload) => onEvent(payload as DownloadEvent));
    stop = typeof registered === "function" ? registered : await registered;
    const ready = (stop as { ready?: Promise<unknown> }).ready;
    if (ready) await ready;
  } catch {
    // Without the channel the download still runs; its progress is unknown.
  }
  try {
    await invoke("plugin:updater|download_and_install", { onEvent: channel, rid: offer.rid });
  } finally {
    try {
      stop?.();
    } catch {
      // Nothing more will arrive on it anyway.
    }
  }
}
