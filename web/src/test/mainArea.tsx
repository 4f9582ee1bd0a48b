import { useCallback, useState, type ReactNode } from "react";
import { render } from "@testing-library/react";
import { ScrollParentContext } from "../components/scrollParent";

/** The height the stand-in main area reports; jsdom lays nothing out. */
export const MAIN_AREA_HEIGHT = 600;

/**
 * A stand-in for the app's main area, which long lists scroll with. jsdom
 * gives every element a height of 0, so this one reports a screenful.
 */
export function MainArea({ children }: { children: ReactNode }) {
  const [main, setMain] = useState<HTMLElement | null>(null);
  const attach = useCallback((node: HTMLElement | null) => {
    if (node) Object.defineProperty(node, "clientHeight", { configurable: true, value: MAIN_AREA_HEIGHT });
    setMain(node);
  }, []);
  return (
    <main ref={attach}>
      <ScrollParentContext.Provider value={main}>{children}</ScrollParentContext.Provider>
    </main>
  );
}

/** Renders a screen as the app shows it: inside the main area. */
export const renderInMainArea = (ui: ReactNode) => render(ui, { wrapper: MainArea });
