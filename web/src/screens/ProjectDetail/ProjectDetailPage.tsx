import { Link } from "react-router-dom";
import { ChevronLeft } from "lucide-react";
import { useT } from "../../stores/localeStore";

export function ProjectDetailPage() {
  const t = useT();
  return (
    <div className="mx-auto w-full max-w-3xl p-8">
      <Link to="/projects" className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
        <ChevronLeft className="size-4" />
        {t("detail.back")}
      </Link>
    </div>
  );
}
