// The backup records of the account service, read strictly.
#include "src/qor/client/backup_calls.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

// This valid entry carries one unknown key, "extra", so each test that reads it whole also shows
// that unknown keys are passed over. The refusal cases edit copies of it by searching for exact
// pieces of this text, so a change here can break those searches.
const std::string kEntry =
    R"({"id":"b1","seq":7,"filename":"Kelvarion-backup-20240101-080000.zip.enc","size":42,)"
    R"("sha256":"ab","status":"complete","created_at":"2024-01-01T08:00:00Z","extra":1})";

// The numbers come in as text so that a case can put a token such as 10.0 or 1e3 into the reply
// exactly as written, which a C++ number would not keep.
std::string list_with(const std::string& limit, const std::string& used, const std::string& entries) {
  return R"({"limit_bytes":)" + limit + R"(,"used_bytes":)" + used + R"(,"backups":[)" + entries + "]}";
}

// "ok", or the text of the failure.
template <typename Read>
std::string outcome(Read read) {
  try {
    read();
    return "ok";
  } catch (const QorError& e) {
    EXPECT_EQ(e.kind(), QorError::Kind::Network);
    // Cutting at the first colon leaves the fixed part of the message and drops the cause, so the
    // cases need not know the parser's wording. Without a colon, find gives npos and the whole
    // text stays.
    return e.detail().substr(0, e.detail().find(':'));
  }
}

TEST(BackupCalls, ReadsTheListAsTheServiceSentIt) {
  // The limit is unsigned but the used count is signed: -1 is read here, while the same value as
  // the limit is refused below.
  const BackupList list = read_backup_list(list_with("1073741824", "-1", kEntry + "," + kEntry));
  EXPECT_EQ(list.limit_bytes, 1073741824u);
  EXPECT_EQ(list.used_bytes, -1);
  ASSERT_EQ(list.backups.size(), 2u);
  EXPECT_EQ(list.backups[0].seq, 7);
  EXPECT_EQ(list.backups[0].created_at, "2024-01-01T08:00:00Z");
  EXPECT_TRUE(read_backup_list(list_with("0", "0", "")).backups.empty());
}

TEST(BackupCalls, RefusesAnyReplyThatBreaksTheRecord) {
  const std::string unreadable = "响应解析失败";
  struct Case {
    const char* what;
    std::string text;
  };
  std::string no_sha = kEntry;
  // The 14 characters include the comma after the value, so what remains is still valid JSON and
  // the missing key is its sole fault.
  no_sha.replace(no_sha.find(R"("sha256":"ab",)"), 14, "");
  std::string quoted_seq = kEntry;
  // The first 7 in the entry is the value of seq; the ones after it are not touched.
  quoted_seq.replace(quoted_seq.find("7"), 1, "\"7\"");
  std::string null_time = kEntry;
  // 22 is the 20 characters of the time plus its two quotes, so null stands as a bare JSON value.
  null_time.replace(null_time.find(R"("2024-01-01T08:00:00Z")"), 22, "null");
  const std::vector<Case> cases = {
      {"negative limit", list_with("-1", "0", "")},
      {"limit as a fraction", list_with("10.0", "0", "")},
      {"used as an exponent", list_with("0", "1e3", "")},
      {"no limit", R"({"used_bytes":0,"backups":[]})"},
      {"entry without sha256", list_with("0", "0", no_sha)},
      {"quoted seq", list_with("0", "0", quoted_seq)},
      {"null created_at", list_with("0", "0", null_time)},
      {"repeated key", R"({"limit_bytes":1,"limit_bytes":1,"used_bytes":0,"backups":[]})"},
      {"trailing text", list_with("0", "0", "") + " x"},
      {"empty body", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome([&] { read_backup_list(c.text); }), unreadable) << c.what;
}

TEST(BackupCalls, ReadsTicketsWithAnyHeadersValue) {
  const BackupCreated created =
      read_backup_created(R"({"id":"b1","upload":{"method":"PUT","url":"/s/b1","headers":{"X-A":"1","n":2}}})");
  EXPECT_EQ(created.id, "b1");
  EXPECT_EQ(created.upload.url, "/s/b1");
  EXPECT_EQ(created.upload.headers, Json({{"X-A", "1"}, {"n", 2}}));
  // A null headers value and an empty method are both accepted, but the headers key itself must be
  // present, as the next check shows.
  EXPECT_TRUE(read_download_ticket(R"({"id":"b1","download":{"method":"","url":"u","headers":null}})")
                  .download.headers.is_null());
  EXPECT_EQ(outcome([] { read_backup_created(R"({"id":"b1","upload":{"method":"PUT","url":"/s"}})"); }),
            "响应解析失败");
  EXPECT_EQ(outcome([] { read_download_ticket(R"({"download":{"method":"GET","url":"/s","headers":{}}})"); }),
            "响应解析失败");
}

}  // namespace
}  // namespace kv::qor
