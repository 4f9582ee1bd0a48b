import { Link, useLocation } from "react-router-dom";
import { useT } from "../stores/localeStore";
import { cn } from "../lib/cn";
import { NAV_ENTRIES, isNavActive } from "./navEntries";
import { SoulNoteTicker } from "../frame/SoulNoteTicker";
import { AccountButton } from "../frame/AccountButton";

export function Sidebar() {
  const t = useT();
  const { pathname } = useLocation();
  return (
    <aside className="flex w-52 shrink-0 flex-col border-r bg-card p-3">
      <div className="mb-5 px-2 pt-2">
        <h1 className="text-xl font-bold tracking-widest">{t("brand.name")}</h1>
        <SoulNoteTicker />
      </div>
      <nav className="flex flex-col gap-1">
        {NAV_ENTRIES.map((entry) => {
          const active = isNavActive(entry.path, pathname);
          const Icon = entry.icon;
          return (
            <Link
              key={entry.path}
              to={entry.path}
              aria-current={active ? "page" : undefined}
              className={cn(
                "flex items-center gap-2.5 rounded-md px-3 py-2 text-sm transition-colors",
                active
                  ? "bg-primary text-primary-foreground"
                  : "text-muted-foreground hover:bg-accent hover:text-accent-foreground",
              )}
            >
              <Icon className="size-4" />
              {t(entry.labelKey)}
            </Link>
          );
        })}
      </nav>
      <div className="mt-auto pt-3">
        <AccountButton />
      </div>
    </aside>
  );
}
