import { lazy, Suspense, useState, type ComponentType } from "react";

/**
 * A component whose code is fetched when it is first drawn, or earlier by
 * `preload()`: a screen preloads its dialogs once it is up, so that they
 * open at once later and the screen itself needs none of their code to
 * appear. Until the code is here the component draws nothing.
 */
export function onDemand<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const preload = () => (loading ??= load().then((component) => (loaded = component)));
  const Lazy = lazy(() => preload().then((component) => ({ default: component })));

  function OnDemand(props: P) {
    // Chosen once per mount, since switching would mount the component afresh.
    const [Drawn] = useState<ComponentType<P>>(() => loaded ?? (Lazy as unknown as ComponentType<P>));
    return (
      <Suspense fallback={null}>
        <Drawn {...props} />
      </Suspense>
    );
  }
  return Object.assign(OnDemand, { preload });
}
