import { Navigate, Route, Routes } from "react-router-dom";
import { TasksPage } from "../screens/Tasks/TasksPage";
import { ProjectsPage } from "../screens/Projects/ProjectsPage";
import { ProjectDetailPage } from "../screens/ProjectDetail/ProjectDetailPage";
import { AnalysisPage } from "../screens/Analysis/AnalysisPage";
import { AchievementsPage } from "../screens/Achievements/AchievementsPage";
import { ProfilePage } from "../screens/Profile/ProfilePage";
import { SettingsPage } from "../screens/Settings/SettingsPage";

/** No catch-all: an unknown path leaves the main area empty. */
export function AppRoutes() {
  return (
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
  );
}
