/*
 * Pins the two texts a QorError gives: what(), which the page receives, and display(), which
 * always carries the prefix of the error's kind in the cases here. The first test runs a table of
 * errors through what(), the second calls display() and the accessors. The two texts part only for
 * a state error whose message has the shape of a dotted key, so a change to that shape shows up in
 * the table first.
 */
#include "src/qor/errors/qor_error.hpp"

#include <gtest/gtest.h>

namespace kv::qor {
namespace {

struct PageTextCase {
  const char* name;
  QorError error;
  const char* page_text;
};

// What a failed Qor command sends to the page: dotted keys of state errors
// alone, every other error as its display text.
TEST(QorError, APageReceivesBareKeysAndDisplayTextsOtherwise) {
  // The near misses mark the edge of the key shape: `webdav.status: 507` passes bare, but without
  // the blank after the colon it gets the prefix, as do `a.b.c` and `.code`. `a.b` as a crypto
  // error keeps its prefix too, since the kind counts as well as the text.
  const PageTextCase cases[] = {
      {"key", QorError::state("webdav.invalid_url"), "webdav.invalid_url"},
      {"key with detail", QorError::state("webdav.status: 507"), "webdav.status: 507"},
      {"key with digits", QorError::state("work_schedule.no_workdays"), "work_schedule.no_workdays"},
      {"sentence", QorError::state("尚未登录"), "状态错误: 尚未登录"},
      {"database text with a full stop", QorError::state("Database Locked. try again"),
       "状态错误: Database Locked. try again"},
      {"two full stops", QorError::state("a.b.c"), "状态错误: a.b.c"},
      {"colon without space", QorError::state("webdav.status:507"), "状态错误: webdav.status:507"},
      {"empty area", QorError::state(".code"), "状态错误: .code"},
      {"not logged in", QorError::not_logged_in(), "尚未登录"},
      {"api", QorError::api("UNAUTHORIZED", "token expired"), "API 错误 [UNAUTHORIZED] token expired"},
      {"network", QorError::network("响应解析失败: missing field `expires_in` at line 1 column 2"),
       "网络错误: 响应解析失败: missing field `expires_in` at line 1 column 2"},
      {"crypto", QorError::crypto("salt is too short"), "加密失败: salt is too short"},
      {"crypto with a key-like text", QorError::crypto("a.b"), "加密失败: a.b"},
      {"state file", QorError::state_file("写入会话状态失败: No space left on device"),
       "状态文件读写失败: 写入会话状态失败: No space left on device"},
      {"nickname", QorError::nickname_too_long(), "昵称过长（最多 32 个字符）"},
      {"avatar", QorError::avatar_too_large(), "头像图片过大（最多 500KB）"},
      {"note empty", QorError::soul_note_empty(), "寄语内容不能为空"},
      {"note long", QorError::soul_note_too_long(), "寄语过长（最多 60 个英文字符宽，中文按 2 个计）"},
      {"need one", QorError::soul_notes_need_one(), "至少需要一条寄语才能开启"},
      {"interval", QorError::invalid_interval(), "无效的切换时间"},
  };
  // The std::string makes this a comparison of text; two `const char*` would be compared by
  // address.
  for (const auto& c : cases) EXPECT_EQ(std::string(c.error.what()), c.page_text) << c.name;
}

TEST(QorError, TheDisplayTextKeepsThePrefixOfAKey) {
  // The sign-in event shows display texts, keys included.
  EXPECT_EQ(QorError::state("webdav.invalid_url").display(), "状态错误: webdav.invalid_url");
  QorError api = QorError::api("", "plain body");
  // An empty code still leaves its brackets in the text.
  EXPECT_EQ(api.display(), "API 错误 [] plain body");
  EXPECT_EQ(api.code(), "");
  EXPECT_EQ(api.detail(), "plain body");
  EXPECT_EQ(api.kind(), QorError::Kind::Api);
}

}  // namespace
}  // namespace kv::qor
