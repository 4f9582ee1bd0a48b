import { useEffect, useState } from "react";
import { HashRouter } from "react-router-dom";
import { useLocaleStore } from "../stores/localeStore";
import { listenAchievementUnlocks, listenSignInState } from "./backendEvents";
import { Sidebar } from "./Sidebar";
import { AppRoutes } from "./AppRoutes";
import { AchievementToasts } from "../frame/AchievementToasts";
import { SignInOverlay } from "../frame/SignInOverlay";
import { DailyUpdateCheck } from "../updater/DailyUpdateCheck";
import { ScrollParentContext } from "../components/scrollParent";

let started = false;

/** Language, then the two event listeners; each only once per page. */
function startOnce() {
  if (started) return;
  started = true;
  void useLocaleStore.getState().init();
  listenAchievementUnlocks();
  listenSignInState();
}

export function AppRoot() {
  const ready = useLocaleStore((s) => s.ready);
  // Long lists draw only what the main area shows, so they need its element.
  const [main, setMain] = useState<HTMLElement | null>(null);
  useEffect(startOnce, []);

  // Until the language is known nothing is drawn, so the first screen
  // already speaks the right language.
  if (!ready) return null;

  return (
    <HashRouter>
      <div className="flex h-full w-full overflow-hidden">
        <Sidebar />
        <main ref={setMain} className="min-w-0 flex-1 overflow-y-auto">
          <ScrollParentContext.Provider value={main}>
            <AppRoutes />
          </ScrollParentContext.Provider>
        </main>
        <AchievementToasts />
        <SignInOverlay />
        <DailyUpdateCheck />
      </div>
    </HashRouter>
  );
}
