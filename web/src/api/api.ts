// The one table through which screens and stores call the back end. Each
// method only names its command and builds the argument object; replies and
// failures pass through unchanged.
import { given, invoke } from "./invoke";
import type {
  AchievementView,
  AiConfigView,
  AiLog,
  AiLogEntry,
  AiPersonalizationData,
  AiQuota,
  AnalysisPeriod,
  AnalysisReport,
  AnalysisView,
  BackupUpload,
  CloudBackup,
  CreateTaskInput,
  CropInput,
  DeviceList,
  ImportMode,
  ImportPreview,
  ImportStats,
  MoveDirection,
  Project,
  ProjectDetail,
  ProjectIconImage,
  ProjectInput,
  ProfileView,
  QorStatus,
  RegisterReply,
  RestoreReply,
  SetDeepSeekConfigInput,
  SoulNotesView,
  Task,
  UpdateTaskInput,
  WebdavConfigData,
  WorkScheduleData,
} from "./types";

const call = <T>(name: string, args: Record<string, unknown> = {}) => invoke<T>(name, given(args));

export const api = {
  tasks: {
    list: (projectId?: string | null) => call<Task[]>("list_tasks", { projectId }),
    create: (input: CreateTaskInput) => call<Task>("create_task", { input }),
    update: (id: string, input: UpdateTaskInput) => call<Task>("update_task", { id, input }),
    remove: (id: string) => call<null>("delete_task", { id }),
    toggleDone: (id: string, done: boolean) => call<Task>("toggle_task_done", { id, done }),
  },

  projects: {
    list: (includeArchived = false) => call<Project[]>("list_projects", { includeArchived }),
    create: (input: ProjectInput) => call<Project>("create_project", { input }),
    update: (id: string, input: ProjectInput) => call<Project>("update_project", { id, input }),
    remove: (id: string) => call<null>("delete_project", { id }),
    move: (id: string, direction: MoveDirection) => call<null>("move_project", { id, direction }),
    setCore: (id: string, core: boolean) => call<Project>("set_core_project", { id, core }),
    launch: (id: string, date?: string | null) => call<Project>("launch_project", { id, date }),
    unlaunch: (id: string) => call<Project>("unlaunch_project", { id }),
    setLaunchDate: (id: string, date: string) => call<Project>("set_launch_date", { id, date }),
    archive: (id: string) => call<Project>("archive_project", { id }),
    reactivate: (id: string) => call<Project>("reactivate_project", { id }),
    detail: (id: string) => call<ProjectDetail>("get_project_detail", { id }),
  },

  analysis: {
    get: (period: AnalysisPeriod) => call<AnalysisView>("get_analysis", { period }),
    analyze: (period: AnalysisPeriod) => call<AnalysisReport>("analyze_period", { period }),
  },

  ai: {
    analyzeProject: (projectId: string) => call<AiLog>("analyze_project", { projectId }),
    listProjectLogs: (projectId: string) => call<AiLogEntry[]>("list_project_logs", { projectId }),
    getProjectLog: (projectId: string, logDate: string) =>
      call<string>("get_project_log", { projectId, logDate }),
  },

  settings: {
    getDeepseekConfig: () => call<AiConfigView>("get_deepseek_config"),
    setDeepseekConfig: (input: SetDeepSeekConfigInput) => call<null>("set_deepseek_config", { input }),
    testConnection: () => call<string>("test_deepseek_connection"),
    getLanguage: () => call<string>("get_language"),
    setLanguage: (lang: string) => call<null>("set_language", { lang }),
    getSystemLocale: () => call<string>("get_system_locale"),
  },

  backup: {
    export: () => call<string | null>("export_data"),
    pickFile: () => call<string | null>("pick_backup_file"),
    preview: (path: string) => call<ImportPreview>("preview_import", { path }),
    import: (path: string, mode: ImportMode) => call<ImportStats>("import_data", { path, mode }),
    clear: () => call<null>("clear_all_data"),
  },

  qor: {
    isQorBuild: () => call<boolean>("is_qor_build"),
    status: () => call<QorStatus>("qor_status"),
    setServer: (url: string) => call<null>("qor_set_server", { url }),
    openWebsite: () => call<null>("qor_open_website"),
    confirmSignIn: (accept: boolean) => call<null>("qor_confirm_signin", { accept }),
    register: (email: string, password: string, e2e: boolean) =>
      call<RegisterReply>("qor_register", { email, password, e2e }),
    verify: (email: string, code: string) => call<null>("qor_verify", { email, code }),
    login: (email: string, password: string) => call<null>("qor_login", { email, password }),
    unlock: (password: string) => call<null>("qor_unlock", { password }),
    logout: () => call<null>("qor_logout"),
    backupNow: () => call<BackupUpload>("qor_backup_now"),
    listBackups: () => call<{ backups: CloudBackup[] }>("qor_list_backups"),
    restoreLatest: () => call<RestoreReply>("qor_restore_latest"),
    getProfile: () => call<ProfileView>("qor_get_profile"),
    setProfile: (nickname: string | null, avatar: string | null) =>
      call<null>("qor_set_profile", { nickname, avatar }),
    getSoulNotes: (locale: string) => call<SoulNotesView>("qor_get_soul_notes", { locale }),
    setSoulNotesConfig: (enabled: boolean, intervalSecs: number) =>
      call<SoulNotesView>("qor_set_soul_notes_config", { enabled, intervalSecs }),
    addSoulNote: (text: string) => call<SoulNotesView>("qor_add_soul_note", { text }),
    updateSoulNote: (id: string, text: string) => call<SoulNotesView>("qor_update_soul_note", { id, text }),
    deleteSoulNote: (id: string) => call<SoulNotesView>("qor_delete_soul_note", { id }),
    getAiOfficial: () => call<boolean>("qor_get_ai_official"),
    setAiOfficial: (enabled: boolean) => call<null>("qor_set_ai_official", { enabled }),
    getAiQuota: () => call<AiQuota>("qor_get_ai_quota"),
    getAiPersonalization: () => call<AiPersonalizationData>("qor_get_ai_personalization"),
    setAiPersonalization: (data: AiPersonalizationData) => call<null>("qor_set_ai_personalization", { data }),
    getWebdavConfig: () => call<WebdavConfigData | null>("qor_get_webdav_config"),
    setWebdavConfig: (data: WebdavConfigData) => call<null>("qor_set_webdav_config", { data }),
    testWebdav: (data: WebdavConfigData) => call<null>("qor_test_webdav", { data }),
    webdavBackupNow: () => call<BackupUpload>("qor_webdav_backup_now"),
    webdavListBackups: () => call<string[]>("qor_webdav_list_backups"),
    webdavRestoreLatest: () => call<unknown>("qor_webdav_restore_latest"),
    listDevices: () => call<DeviceList>("qor_list_devices"),
    revokeDevice: (deviceId: string) => call<null>("qor_revoke_device", { deviceId }),
    getWorkSchedule: () => call<WorkScheduleData | null>("qor_get_work_schedule"),
    setWorkSchedule: (data: WorkScheduleData) => call<null>("qor_set_work_schedule", { data }),
  },

  icons: {
    pick: () => call<string | null>("pick_project_icon"),
    preview: (path: string) => call<ProjectIconImage>("load_project_icon_preview", { path }),
    crop: (path: string, input: CropInput) => call<string>("crop_project_icon", { path, input }),
  },

  achievements: {
    get: () => call<AchievementView[]>("get_system_achievements"),
  },
} as const;

export type Api = typeof api;
