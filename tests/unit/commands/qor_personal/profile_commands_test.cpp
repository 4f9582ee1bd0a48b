#include <string>

#include "tests/unit/commands/qor_personal/personal_fixture.hpp"

namespace kv::test {
namespace {

using ProfileCommands = PersonalTest;
using ServerAddress = PersonalTest;

// In SQL, joining text with NULL gives NULL, so without coalesce one null field would turn the
// whole row into NULL. The update time is part of the text, so a save that rewrites the same
// values at a new time can also be noticed.
const char kProfileRows[] =
    "SELECT email || '|' || coalesce(nickname, '<null>') || '|' || coalesce(avatar, '<null>') || '|' || "
    "updated_at FROM profile ORDER BY email";

Json profile(const Json& nickname, const Json& avatar) { return {{"avatar", avatar}, {"nickname", nickname}}; }

// Counts pieces, not bytes: repeat("字", 32) is 32 characters but 96 bytes in UTF-8.
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(ProfileCommands, AnAccountWithoutARowReadsAsTwoNullsInKeyOrder) {
  Json reply = ok("qor_get_profile");
  EXPECT_EQ(reply.dump(), R"({"avatar":null,"nickname":null})");
  // Reading must not create the row: the two nulls stand for its absence.
  EXPECT_EQ(count("SELECT COUNT(*) FROM profile"), 0);
}

TEST_F(ProfileCommands, ASaveIsTidiedAsItIsStored) {
  struct Case {
    const char* name;
    Json nickname, avatar;
    Json expected;
  };
  const std::string data_url = "data:image/png;base64,iVBORw0KGgo=";
  // The nickname is trimmed, ideographic space included, and a blank one becomes null. The avatar
  // is never trimmed, and only the empty text becomes null. The nickname limit counts characters:
  // 32 pass whether they take 64 or 96 bytes. The avatar limit counts the stored text, 700 × 1024
  // = 716800 bytes. Base64 turns 3 bytes into 4, so an image of 512000 bytes takes 682668
  // characters and fits.
  const Case cases[] = {
      {"trimmed nickname", "  Ann\u3000", data_url, profile("Ann", data_url)},
      {"blank nickname", " \t ", data_url, profile(nullptr, data_url)},
      {"avatar kept untrimmed", "Ann", " x ", profile("Ann", " x ")},
      {"empty avatar", "Ann", "", profile("Ann", nullptr)},
      {"32 Chinese characters", repeat("字", 32), nullptr, profile(repeat("字", 32), nullptr)},
      {"32 two-byte characters", repeat("é", 32), nullptr, profile(repeat("é", 32), nullptr)},
      {"largest avatar", nullptr, repeat("a", 716800), profile(nullptr, repeat("a", 716800))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ok("qor_set_profile", {{"nickname", c.nickname}, {"avatar", c.avatar}}), nullptr);
    EXPECT_EQ(ok("qor_get_profile"), c.expected);
  }
}

// A missing argument means null, not "leave as it is". The second save names only the nickname and
// so clears the avatar, which means a caller has to send both fields each time.
TEST_F(ProfileCommands, EverySaveReplacesBothFields) {
  ok("qor_set_profile", {{"nickname", "Ann"}, {"avatar", "data:image/png;base64,AA=="}});
  ok("qor_set_profile", {{"nickname", "Annie"}});
  EXPECT_EQ(ok("qor_get_profile"), profile("Annie", nullptr));
  ok("qor_set_profile", Json::object());
  EXPECT_EQ(ok("qor_get_profile"), profile(nullptr, nullptr));
}

TEST_F(ProfileCommands, ARefusedSaveChangesNothing) {
  ok("qor_set_profile", {{"nickname", "Ann"}, {"avatar", "data:image/png;base64,AA=="}});
  const std::string before = rows(kProfileRows);
  struct Case {
    const char* name;
    Json args;
    std::string error;
  };
  const std::string nickname_error = "昵称过长（最多 32 个字符）";
  const std::string avatar_error = "头像图片过大（最多 500KB）";
  // The nickname is judged before the avatar, so with both too long only the nickname error is
  // given. A value of the wrong type fails earlier, while the arguments are decoded, and that
  // message names the command and the argument.
  const Case cases[] = {
      {"33 characters", {{"nickname", repeat("字", 33)}}, nickname_error},
      {"33 characters inside spaces", {{"nickname", "  " + repeat("a", 33) + "  "}}, nickname_error},
      {"avatar one byte over", {{"nickname", "Ann"}, {"avatar", repeat("a", 716801)}}, avatar_error},
      {"both too big: the nickname first",
       {{"nickname", repeat("a", 40)}, {"avatar", repeat("a", 716801)}},
       nickname_error},
      {"nickname not a text",
       {{"nickname", 5}},
       "command qor_set_profile: argument `nickname` is invalid: invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error("qor_set_profile", c.args), c.error);
    EXPECT_EQ(rows(kProfileRows), before);
  }
}

TEST_F(ProfileCommands, SignedOutTheSessionIsTheFirstTest) {
  sign_out();
  EXPECT_EQ(error("qor_get_profile"), "状态错误: 尚未登录");
  // Forty characters would be too long, yet the answer is about the session: the sign-in check
  // comes before the length check.
  EXPECT_EQ(error("qor_set_profile", {{"nickname", repeat("a", 40)}}), "状态错误: 尚未登录");
  EXPECT_EQ(count("SELECT COUNT(*) FROM profile"), 0);
}

TEST_F(ProfileCommands, EachAccountKeepsItsOwnProfileAcrossSignOuts) {
  ok("qor_set_profile", {{"nickname", "Ann"}});
  // Bob signs in straight over Ann's session. The profile has to follow the account of the moment,
  // with nothing left over from the one before.
  sign_in(kBob);
  EXPECT_EQ(ok("qor_get_profile"), profile(nullptr, nullptr));
  ok("qor_set_profile", {{"nickname", "Bob"}});
  sign_out();
  sign_in(kAnn);
  EXPECT_EQ(ok("qor_get_profile"), profile("Ann", nullptr));
}

// Blanks go first, then every slash at the end, so "//" followed by spaces leaves the bare host.
// The session file and the running client must both take the new address, or requests would go on
// to the old one until a restart.
TEST_F(ServerAddress, IsTrimmedOfSpacesAndEveryTrailingSlash) {
  sign_out();
  EXPECT_EQ(ok("qor_set_server", {{"url", "  https://qor.example.test//  "}}), nullptr);
  EXPECT_EQ(home.read_session().server_url, "https://qor.example.test");
  EXPECT_EQ(bridge().engine().client().base_url(), "https://qor.example.test");
  // Plain http is accepted for this computer itself. Port and path are kept, and only the closing
  // slash is cut.
  ok("qor_set_server", {{"url", "http://127.0.0.1:8080/api/"}});
  EXPECT_EQ(home.read_session().server_url, "http://127.0.0.1:8080/api");
  // Empty stands for the built-in address.
  ok("qor_set_server", {{"url", "  "}});
  // The empty text is stored as it is; the built-in address is not written out in its place.
  EXPECT_EQ(home.read_session().server_url, "");
}

TEST_F(ServerAddress, AnAddressThatWouldExposeTheSessionIsRefusedAndNothingChanges) {
  const std::string before = home.session_text();
  const char* refused[] = {
      "http://qor.example.test",      // tokens in clear over the network
      "ftp://qor.example.test",       // not HTTP at all
      "qor.example.test",             // no scheme
      "https://user:pw@qor.example.test",
      "https://",
      "http://10.0.0.1:8080",         // private, but not this computer
      "https://qor example.test",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    EXPECT_EQ(error("qor_set_server", {{"url", url}}), "qor.invalid_server");
    EXPECT_EQ(home.session_text(), before);
    EXPECT_EQ(bridge().engine().client().base_url(), "https://accounts.example.test");
  }
  // A missing url is an error, whereas a blank one is a valid choice.
  EXPECT_EQ(error("qor_set_server", Json::object()),
            "command qor_set_server: argument `url` is invalid: missing key `url`");
}

// The tokens and the key were issued for the former server, so they must not go along to the new
// one. The move empties them in the file and signs the engine out in memory too.
TEST_F(ServerAddress, MovingASignedInSessionSignsItOutHereFirst) {
  ok("qor_set_server", {{"url", "https://other.example.test/"}});
  const qor::QorState after = home.read_session();
  EXPECT_EQ(after.server_url, "https://other.example.test");
  EXPECT_EQ(after.email, "");
  EXPECT_EQ(after.access_token, "");
  EXPECT_EQ(after.refresh_token, "");
  EXPECT_EQ(after.auth_key, "");
  EXPECT_FALSE(bridge().engine().status().logged_in);
  EXPECT_EQ(error("qor_get_profile"), "状态错误: 尚未登录");
}

// The comparison is made on the tidied address: without its spaces and slash this one equals the
// address in use. Comparing the raw text would sign the user out for saving the same setting
// again.
TEST_F(ServerAddress, TheSameAddressAgainKeepsTheSession) {
  ok("qor_set_server", {{"url", " https://accounts.example.test/ "}});
  const qor::QorState after = home.read_session();
  EXPECT_EQ(after.email, kAnn);
  EXPECT_EQ(after.access_token, "token");
  EXPECT_TRUE(bridge().engine().status().logged_in);
}

}  // namespace
}  // namespace kv::test
