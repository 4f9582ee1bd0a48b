import type { ReactNode } from "react";

/** A calm, empty screen: its heading and nothing else. */
export function ScreenPlaceholder({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <div className="mx-auto w-full max-w-4xl p-8">
      <h2 className="text-2xl font-semibold">{title}</h2>
      {children}
    </div>
  );
}
