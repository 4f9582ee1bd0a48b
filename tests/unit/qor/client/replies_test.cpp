// Every record the account service sends is a JSON object: the same values
// as an array are refused, never filled in by position.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "src/qor/client/backup_calls.hpp"
#include "src/qor/client/replies.hpp"
#include "src/qor/client/service_calls.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

// Most rows hold plausible values in field order, so a reader that filled a record by position
// could accept them. The outer record and the records nested in it are tried separately, because a
// reader can be strict about one and lax about the other.
TEST(ServiceRecords, AnArrayOfTheValuesIsNoRecord) {
  const struct {
    const char* record;
    // The readers return different record types. A std::function with a void result can hold them
    // all, since it discards what they return.
    std::function<void(std::string_view)> read;
    std::string text;
    // The detail includes the place of the fault where the reader reports one. For Device that is
    // column 14: in {"devices": [[ the outer bracket is column 13 and the array standing for the
    // device starts at 14. The backup readers word it as "a sequence" and give no position.
    std::string detail;
  } cases[] = {
      {"RegisterResponse", read_register_response, "[600]",
       "invalid type: sequence, expected struct RegisterResponse at line 1 column 1"},
      {"SaltsResponse", read_salts_response, R"(["00112233", "ffeeddcc"])",
       "invalid type: sequence, expected struct SaltsResponse at line 1 column 1"},
      {"LoginResponse", read_login_response, R"(["at-1", 3600, "rt-1", "W", true])",
       "invalid type: sequence, expected struct LoginResponse at line 1 column 1"},
      {"DeviceList", read_device_list, "[[]]",
       "invalid type: sequence, expected struct DeviceList at line 1 column 1"},
      {"Device", read_device_list, R"({"devices": [["d1", "host", "linux", "c", "s"]]})",
       "invalid type: sequence, expected struct Device at line 1 column 14"},
      {"AiQuota", read_ai_quota, R"([true, 10, 1, 9, 1000, 10, 990, "2026-12-18T00:00:00+08:00"])",
       "invalid type: sequence, expected struct AiQuota at line 1 column 1"},
      {"ExchangeResponse", read_exchange_response,
       R"(["ada@example.test", "proof", "00", "11", "W", "at-1", 3600, "rt-1", true])",
       "invalid type: sequence, expected struct ExchangeResponse at line 1 column 1"},
      {"Resp", read_ai_proxy_reply, R"(["the answer"])",
       "invalid type: sequence, expected struct Resp at line 1 column 1"},
      {"BackupCreated", read_backup_created, R"(["b1", {"method": "PUT", "url": "/s", "headers": null}])",
       "invalid type: a sequence, expected struct BackupCreated"},
      {"Ticket", read_backup_created, R"({"id": "b1", "upload": ["PUT", "/s", null]})",
       "invalid type: a sequence, expected struct Ticket"},
      {"DownloadTicket", read_download_ticket, R"(["b1", {"method": "GET", "url": "/s", "headers": null}])",
       "invalid type: a sequence, expected struct DownloadTicket"},
      {"BackupList", read_backup_list, "[1073741824, 0, []]",
       "invalid type: a sequence, expected struct BackupList"},
      {"BackupMeta", read_backup_list,
       R"({"limit_bytes": 1, "used_bytes": 0, "backups": [["b1", 7, "f", 42, "ab", "complete", "t"]]})",
       "invalid type: a sequence, expected struct BackupMeta"},
  };
  for (const auto& c : cases) {
    try {
      c.read(c.text);
      // ADD_FAILURE records the failure without leaving the loop, so one lax reader does not hide
      // the results of the rows after it.
      ADD_FAILURE() << c.record << ": read as a record";
    } catch (const QorError& e) {
      EXPECT_EQ(e.kind(), QorError::Kind::Network) << c.record;
      // The whole text is compared here, so a change in the parser's wording or in a record's name
      // shows up as a failure.
      EXPECT_EQ(e.detail(), "响应解析失败: " + c.detail) << c.record;
    }
  }
}

}  // namespace
}  // namespace kv::qor
