import { create } from "zustand";

/**
 * "confirm" waits for the user's word before a sign-in handed over from the
 * web site replaces the session: a link can be opened by any page the user
 * visits, so an account is never switched behind their back.
 */
export type SignInPhase = "idle" | "signing-in" | "confirm" | "failed";

interface SignInState {
  phase: SignInPhase;
  error: string | null;
  /** The account a waiting sign-in would sign in, while `phase` is "confirm". */
  email: string | null;
  /** Number of sign-ins handed over from the web site that ended since the page loaded. */
  seq: number;
  start: () => void;
  ask: (email: string) => void;
  ok: () => void;
  fail: (text: string) => void;
  dismiss: () => void;
}

export const useSignInStore = create<SignInState>((set) => ({
  phase: "idle",
  error: null,
  email: null,
  seq: 0,
  start: () => set({ phase: "signing-in", error: null, email: null }),
  ask: (email) => set({ phase: "confirm", error: null, email }),
  ok: () => set((s) => ({ phase: "idle", error: null, email: null, seq: s.seq + 1 })),
  fail: (text) => set((s) => ({ phase: "failed", error: text, email: null, seq: s.seq + 1 })),
  dismiss: () => set({ phase: "idle", error: null, email: null }),
}));
