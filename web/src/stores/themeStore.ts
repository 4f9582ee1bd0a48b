import { create } from "zustand";

export type Theme = "light" | "dark";
export const THEME_STORAGE_KEY = "kelvarion-theme";

/** The stored mode when valid, else the system preference, else light. */
export function readInitialTheme(): Theme {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    if (stored === "light" || stored === "dark") return stored;
  } catch {
    // Unreadable storage counts as no stored value.
  }
  try {
    return window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
  } catch {
    return "light";
  }
}

export function applyTheme(mode: Theme): void {
  document.documentElement.classList.toggle("dark", mode === "dark");
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, mode);
  } catch {
    // The mode still applies for this page.
  }
}

interface ThemeState {
  theme: Theme;
  setTheme: (mode: Theme) => void;
}

export const useThemeStore = create<ThemeState>((set) => ({
  theme: readInitialTheme(),
  setTheme: (mode) => {
    applyTheme(mode);
    set({ theme: mode });
  },
}));
