import { create } from "zustand";
import type { AchievementNotice } from "../api/types";

export const MAX_TOASTS = 3;

export interface Toast extends AchievementNotice {
  /** Grows by one for every toast of the page; never reused. */
  key: number;
}

interface ToastState {
  toasts: Toast[];
  push: (notices: AchievementNotice[]) => void;
  dismiss: (key: number) => void;
}

let nextKey = 1;

export const useToastStore = create<ToastState>((set) => ({
  toasts: [],
  push: (notices) => {
    if (notices.length === 0) return;
    const fresh = notices.map((n) => ({ key: nextKey++, id: n.id, icon: n.icon, category: n.category }));
    set((s) => ({ toasts: [...s.toasts, ...fresh].slice(-MAX_TOASTS) }));
  },
  dismiss: (key) => set((s) => ({ toasts: s.toasts.filter((t) => t.key !== key) })),
}));
