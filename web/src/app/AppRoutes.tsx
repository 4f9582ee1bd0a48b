import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router-dom";
import { TasksPage } from "../screens/Tasks/TasksPage";
import { useT } from "../stores/localeStore";

// The Tasks screen opens first and comes with the page's own script; every
// other screen, and whatever heavy library only it needs (charts, Markdown,
// the badge images), is fetched the first time it opens.
const ProjectsPage = lazy(() => import("../screens/Projects/ProjectsPage").then((m) => ({ default: m.ProjectsPage })));
const ProjectDetailPage = lazy(() =>
  import("../screens/ProjectDetail/ProjectDetailPage").then((m) => ({ default: m.ProjectDetailPage })),
);
const AnalysisPage = lazy(() => import("../screens/Analysis/AnalysisPage").then((m) => ({ default: m.AnalysisPage })));
const AchievementsPage = lazy(() =>
  import("../screens/Achievements/AchievementsPage").then((m) => ({ default: m.AchievementsPage })),
);
const ProfilePage = lazy(() => import("../screens/Profile/ProfilePage").then((m) => ({ default: m.ProfilePage })));
const SettingsPage = lazy(() => import("../screens/Settings/SettingsPage").then((m) => ({ default: m.SettingsPage })));

function ScreenLoading() {
  const t = useT();
  return <p className="p-8 text-sm text-muted-foreground">{t("common.loading")}</p>;
}

/** No catch-all: an unknown path leaves the main area empty. */
export function AppRoutes() {
  return (
    <Suspense fallback={<ScreenLoading />}>
      <Routes>
        <Route path="/" element={<Navigate to="/tasks" replace />} />
        <Route path="/tasks" element={<TasksPage />} />
        <Route path="/projects" element={<ProjectsPage />} />
        <Route path="/projects/:id" element={<ProjectDetailPage />} />
        <Route path="/analysis" element={<AnalysisPage />} />
        <Route path="/achievements" element={<AchievementsPage />} />
        <Route path="/profile" element={<ProfilePage />} />
        <Route path="/settings" element={<SettingsPage />} />
      </Routes>
    </Suspense>
  );
}
