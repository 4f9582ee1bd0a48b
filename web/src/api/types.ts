// Records exchanged with the back end, with the camelCase keys it sends.

export type TaskValue = "normal" | "important" | "critical";
export type TaskStatus = "pending" | "done";
export type ProjectStatus = "active" | "live" | "archived";
export type AnalysisPeriod = "today" | "yesterday" | "week" | "last_week";
export type MoveDirection = "up" | "down";
export type ImportMode = "merge" | "replace";

export interface Task {
  id: string;
  projectId: string;
  name: string;
  description: string | null;
  value: TaskValue;
  score: number;
  status: TaskStatus;
  createdAt: string;
  updatedAt: string;
  completedAt: string | null;
  actualScore: number;
  projectName?: string;
  projectIcon?: string;
}

export interface Project {
  id: string;
  name: string;
  icon: string;
  description: string;
  priority: number;
  status: ProjectStatus;
  isDefault: boolean;
  isCore: boolean;
  createdAt: string;
  updatedAt: string;
  launchedAt: string | null;
  archivedAt: string | null;
  archivedFromStatus: "active" | "live" | null;
  totalScore: number;
}

export interface TaskInput {
  projectId: string;
  name: string;
  description?: string | null;
  value: TaskValue;
  score: number;
}
export type CreateTaskInput = TaskInput;
export type UpdateTaskInput = TaskInput;

export interface ProjectInput {
  name: string;
  icon?: string | null;
  description?: string | null;
}

export interface CropInput {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
}

export interface ProjectIconImage {
  dataUrl: string;
  width: number;
  height: number;
  previewWidth: number;
  previewHeight: number;
}

export interface DoneGroup {
  date: string;
  tasks: Task[];
  score: number;
}

export interface ProjectDetail {
  project: Project;
  pendingTasks: Task[];
  doneGroups: DoneGroup[];
}

export interface ProjectScore {
  projectId: string;
  projectName: string;
  projectIcon: string;
  taskCount: number;
  score: number;
}

export interface AnalysisReport {
  periodKey: string;
  content: string;
  createdAt: string;
}

export interface AnalysisView {
  periodKey: string;
  tasks: Task[];
  totalScore: number;
  taskCount: number;
  byProject: ProjectScore[];
  report: AnalysisReport | null;
}

export interface AiLog {
  projectId: string;
  logDate: string;
  content: string;
  createdAt: string;
}

export interface AiLogEntry {
  logDate: string;
  filePath: string;
  createdAt: string;
}

export interface AchievementProgress {
  current: number;
  target: number;
}

export type AchievementCategory = "start" | "milestone" | "habit" | "depth";
export type AchievementKind = "count" | "hours" | "days" | "score" | "reviews" | "binary";

export interface AchievementView {
  id: string;
  category: AchievementCategory | string;
  icon: string;
  unlockedAt: string | null;
  kind: AchievementKind | string;
  progress: AchievementProgress | null;
}

/** One notice of the "achievements://unlocked" event. */
export interface AchievementNotice {
  id: string;
  icon: string;
  category: string;
}

export interface AiConfigView {
  hasApiKey: boolean;
  baseUrl: string;
  model: string;
  provider: string;
}

export interface SetDeepSeekConfigInput {
  apiKey?: string | null;
  baseUrl: string;
  model: string;
  provider?: string | null;
}

export interface ImportPreview {
  projects: number;
  tasks: number;
  reports: number;
  logs: number;
  newProjects: number;
  newTasks: number;
  newReports: number;
  newLogs: number;
}

export interface ImportStats {
  projectsCreated: number;
  projectsUpdated: number;
  tasksCreated: number;
  tasksUpdated: number;
  reportsCreated: number;
  reportsUpdated: number;
  logsCreated: number;
  logsUpdated: number;
}

export interface QorStatus {
  qorBuild: boolean;
  serverUrl: string;
  loggedIn: boolean;
  unlocked: boolean;
  e2e: boolean;
  email: string | null;
  deviceId: string;
  /** The account a sign-in handed over from the web site waits to sign in, if any. */
  pendingSignIn?: string | null;
}

export interface RegisterReply {
  expiresIn: number;
  recoveryCode: string | null;
}

export interface BackupUpload {
  filename: string;
  size: number;
  status?: string | null;
}

export interface CloudBackup {
  id: string;
  seq: number;
  filename: string;
  size: number;
  sha256: string;
  status: string;
  createdAt: string;
}

export interface RestoreReply {
  filename: string;
  summary: ImportStats;
}

export interface ProfileView {
  nickname: string | null;
  avatar: string | null;
}

export interface SoulNoteItem {
  id: string;
  text: string;
}

export interface SoulNotesView {
  enabled: boolean;
  intervalSecs: number;
  notes: SoulNoteItem[];
}

export interface AiQuota {
  available: boolean;
  dailyCalls: number;
  usedCalls: number;
  remainingCalls: number;
  dailyTokens: number;
  usedTokens: number;
  remainingTokens: number;
  resetAt: string;
}

export interface AiPersonalizationData {
  enabled: boolean;
  role: string;
  goals: string;
  tone: string;
  focus: string;
  temperature: number;
}

export interface WorkScheduleData {
  workdays: boolean[];
  start: string;
  end: string;
}

export interface WebdavConfigData {
  enabled: boolean;
  url: string;
  username: string;
  password: string;
  lastSuccessAt: string | null;
}

export interface Device {
  id: string;
  name: string;
  platform: string;
  createdAt: string;
  lastSeenAt: string;
}

export interface DeviceList {
  devices: Device[];
}

/** "achievements://unlocked" and "qor://signin-state" payloads. */
export interface SignInStatePayload {
  phase: "start" | "confirm" | "ok" | "fail" | string;
  error?: string | null;
  /** With "confirm": the account the waiting sign-in would sign in. */
  email?: string | null;
}
