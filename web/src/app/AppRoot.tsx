import { lazy, Suspense, useEffect, useState } from "react";
import { HashRouter } from "react-router-dom";
import { useLocaleStore } from "../stores/localeStore";
import { listenAchievementUnlocks, listenSignInState } from "./backendEvents";
import { Sidebar } from "./Sidebar";
import { AppRoutes } from "./AppRoutes";
import { ScrollParentContext } from "../components/scrollParent";
import { useToastStore } from "../stores/toastStore";
import { useSignInStore } from "../stores/signInStore";

// What the first screen does not show is fetched when it is first needed: the
// toasts (they carry every badge image) with the first unlock, the sign-in
// overlay with the first sign-in, the daily update check once the first
// screen is up.
const AchievementToasts = lazy(() =>
  import("../frame/AchievementToasts").then((m) => ({ default: m.AchievementToasts })),
);
const SignInOverlay = lazy(() => import("../frame/SignInOverlay").then((m) => ({ default: m.SignInOverlay })));
const DailyUpdateCheck = lazy(() =>
  import("../updater/DailyUpdateCheck").then((m) => ({ default: m.DailyUpdateCheck })),
);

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
  const hasToasts = useToastStore((s) => s.toasts.length > 0);
  const signingIn = useSignInStore((s) => s.phase !== "idle");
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
        {/* Each apart, so one being fetched never hides another. */}
        <Suspense fallback={null}>{hasToasts && <AchievementToasts />}</Suspense>
        <Suspense fallback={null}>{signingIn && <SignInOverlay />}</Suspense>
        <Suspense fallback={null}>
          <DailyUpdateCheck />
        </Suspense>
      </div>
    </HashRouter>
  );
}
