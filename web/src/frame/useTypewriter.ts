import { useEffect, useState } from "react";

export const TYPE_STEP_MS = 275;

interface Typed {
  text: string | null;
  count: number;
}

/**
 * Types `text` one character (whole code point, so an emoji is one step) every
 * 275 ms, starting over whenever the text changes. Returns the typed part and
 * whether characters are still to come.
 */
export function useTypewriter(text: string | null): { typed: string; typing: boolean } {
  const [state, setState] = useState<Typed>({ text, count: 0 });
  const chars = text === null ? [] : Array.from(text);
  const total = chars.length;

  useEffect(() => {
    if (total === 0) return;
    let count = 0;
    const id = window.setInterval(() => {
      count += 1;
      setState({ text, count });
      if (count >= total) window.clearInterval(id);
    }, TYPE_STEP_MS);
    return () => window.clearInterval(id);
  }, [text, total]);

  // A new text starts from nothing in the very draw that shows it.
  const count = state.text === text ? state.count : 0;
  return { typed: chars.slice(0, count).join(""), typing: count < total };
}
