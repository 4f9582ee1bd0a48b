/*
 * Copies a report into a JSON object under camelCase keys.
 */
#include "src/period/period_reports.hpp"

namespace kv {

Json to_json(const AnalysisReport& report) {
  Json j = Json::object();
  j["periodKey"] = report.period_key;
  j["content"] = report.content;
  j["createdAt"] = report.created_at;
  return j;
}

}  // namespace kv
