import { create } from "zustand";

/**
 * Counts the account changes made from the screens (sign-in, sign-up,
 * unlock, sign-out), so that other views of the account re-read its status
 * at once instead of waiting for their next poll.
 */
interface AccountState {
  changes: number;
  changed: () => void;
}

export const useAccountStore = create<AccountState>((set) => ({
  changes: 0,
  changed: () => set((s) => ({ changes: s.changes + 1 })),
}));
