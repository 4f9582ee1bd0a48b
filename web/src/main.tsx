// The page interface comes first: every other module may call the back end.
import "./channel/installed";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { applyTheme, useThemeStore } from "./stores/themeStore";
import { AppRoot } from "./app/AppRoot";

// The colour mode applies before anything is drawn, and the stored key always
// holds a valid value from here on.
applyTheme(useThemeStore.getState().theme);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
