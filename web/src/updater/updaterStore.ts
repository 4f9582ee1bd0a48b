import { create } from "zustand";
import { errorText } from "../api/invoke";
import { appVersion, getUpdateCapability, restartApp, type UpdateCapability } from "../api/shell";
import { checkForUpdate, downloadAndInstall, type UpdateOffer } from "./updaterApi";

export type UpdateStatus = "idle" | "checking" | "available" | "downloading" | "done" | "error";

interface UpdaterState {
  status: UpdateStatus;
  /** Empty while unknown. */
  currentVersion: string;
  availableVersion: string | null;
  notes: string | null;
  /** 0 to 1; null while the total is unknown. */
  progress: number | null;
  /** The failure's text as the back end gave it; the section translates it. */
  error: string | null;
  capability: UpdateCapability | null;
  upToDate: boolean;
  init: () => Promise<void>;
  /** True when an update was found. */
  check: () => Promise<boolean>;
  download: () => Promise<void>;
  relaunch: () => Promise<void>;
}

// The update the last successful check found. A check forgets it before
// asking; a download without one checks first.
let pendingUpdate: UpdateOffer | null = null;

export const useUpdaterStore = create<UpdaterState>((set) => ({
  status: "idle",
  currentVersion: "",
  availableVersion: null,
  notes: null,
  progress: null,
  error: null,
  capability: null,
  upToDate: false,

  init: async () => {
    const [currentVersion, capability] = await Promise.all([appVersion(), getUpdateCapability()]);
    set({ currentVersion, capability });
  },

  check: async () => {
    set({ status: "checking", error: null, progress: null, upToDate: false });
    pendingUpdate = null;
    try {
      const offer = await checkForUpdate();
      if (!offer) {
        set({ status: "idle", upToDate: true });
        return false;
      }
      pendingUpdate = offer;
      set({ status: "available", availableVersion: offer.version, notes: offer.body ?? null });
      return true;
    } catch (e) {
      set({ status: "error", error: errorText(e) });
      return false;
    }
  },

  download: async () => {
    set({ status: "downloading", error: null, progress: 0 });
    try {
      if (!pendingUpdate) pendingUpdate = await checkForUpdate();
      if (!pendingUpdate) throw "Error: no-update";
      let total = 0;
      let received = 0;
      await downloadAndInstall(pendingUpdate, (e) => {
        if (e.event === "Started") {
          total = e.data?.contentLength ?? 0;
          // Unknown from the start: shown as such throughout, never as 0 %.
          if (total <= 0) set({ progress: null });
        } else if (e.event === "Progress") {
          received += e.data.chunkLength;
          set({ progress: total > 0 ? Math.min(received / total, 1) : null });
        }
      });
      pendingUpdate = null;
      set({ status: "done", progress: null });
    } catch (e) {
      set({ status: "error", error: errorText(e), progress: null });
    }
  },

  relaunch: () => restartApp(),
}));
