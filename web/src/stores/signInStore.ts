import { create } from "zustand";

export type SignInPhase = "idle" | "signing-in" | "failed";

interface SignInState {
  phase: SignInPhase;
  error: string | null;
  /** Number of sign-ins handed over from the web site that ended since the page loaded. */
  seq: number;
  start: () => void;
  ok: () => void;
  fail: (text: string) => void;
  dismiss: () => void;
}

export const useSignInStore = create<SignInState>((set) => ({
  phase: "idle",
  error: null,
  seq: 0,
  start: () => set({ phase: "signing-in", error: null }),
  ok: () => set((s) => ({ phase: "idle", error: null, seq: s.seq + 1 })),
  fail: (text) => set((s) => ({ phase: "failed", error: text, seq: s.seq + 1 })),
  dismiss: () => set({ phase: "idle", error: null }),
}));
