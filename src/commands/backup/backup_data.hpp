#pragma once
// The content of "data.json": a format version, the time of the export and
// one list of row records (src/records/table_rows.hpp) per user table. The
// statements that read and write those rows belong to each table's store;
// the backup keeps the format and the order of the steps.
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/table_rows.hpp"

namespace kv {

struct BackupData {
  std::int32_t version = 1;
  std::string exported_at;
  std::vector<ProjectRow> projects;
  std::vector<TaskRow> tasks;
  std::vector<SettingRow> settings;
  std::vector<ReportRow> analysis_reports;
  std::vector<LogRow> ai_logs;
  std::vector<ProfileRow> profile;
  std::vector<SoulNoteRow> soul_notes;
  std::vector<SoulNotesConfigRow> soul_notes_config;
  std::vector<SystemAchievementRow> system_achievements;
  std::vector<AiPersonalizationRow> ai_personalization;
  std::vector<WebdavConfigRow> webdav_config;
  std::vector<WorkScheduleRow> work_schedule;
  bool operator==(const BackupData&) const = default;
};

}  // namespace kv
