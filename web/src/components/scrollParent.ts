import { createContext, useContext } from "react";

/**
 * The element whose scrolling moves the screens: the app's main area. Long
 * lists read it to know which part of them is on screen; null until the main
 * area is mounted.
 */
export const ScrollParentContext = createContext<HTMLElement | null>(null);

export const useScrollParent = () => useContext(ScrollParentContext);
