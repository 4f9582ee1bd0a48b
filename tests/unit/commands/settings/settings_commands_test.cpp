/*
 * Exercises the language and AI settings through their commands, and checks the replies against
 * the raw rows and against load_ai_config(). An API key is trimmed, checked for control
 * characters, sealed and only then stored; replies say no more than whether there is one. A blank
 * address or model is stored as its default, while a blank key or an unknown provider leaves the
 * stored one alone. Several tests end by showing that a failed command left the earlier rows in
 * place.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "src/commands/settings/ai_config.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/unit/commands/settings/settings_fixture.hpp"

namespace kv {
namespace {

using SettingsTest = test::SettingsFixture;

TEST_F(SettingsTest, FreshStoreRepliesDefaults) {
  EXPECT_EQ(ok("get_language"), "auto");
  EXPECT_EQ(ok("get_deepseek_config").dump(),
            R"({"hasApiKey":false,"baseUrl":"https://api.deepseek.com","model":"deepseek-chat",)"
            R"("provider":"openai_compatible"})");
  // Arguments that a command does not know are ignored, here and in the next call.
  EXPECT_EQ(ok("get_update_capability", {{"projectId", "ignored"}}), "full");
  EXPECT_EQ(ok("is_qor_build", {{"x", 1}}), true);
}

// Blanks around the value go, ideographic ones included, but the rest must match exactly: "EN" and
// "zh-cn" are refused. The row holds the trimmed text.
TEST_F(SettingsTest, SetLanguageAcceptsExactlyTheThreeModes) {
  EXPECT_EQ(ok("set_language", {{"lang", " \u3000zh-CN\t"}}), nullptr);
  EXPECT_EQ(ok("get_language"), "zh-CN");
  EXPECT_EQ(ok("set_language", {{"lang", "auto "}}), nullptr);
  EXPECT_EQ(row("lang"), "auto");
  ok("set_language", {{"lang", "en"}});
  for (const char* bad : {"zh-cn", "EN", "zh", "", "   ", "fr"})
    EXPECT_EQ(error("set_language", {{"lang", bad}}), "settings.invalid_language") << bad;
  EXPECT_EQ(row("lang"), "en");
  EXPECT_NE(error("set_language").find("lang"), std::string::npos);
  EXPECT_NE(error("set_language", {{"lang", 5}}).find("set_language"), std::string::npos);
}

TEST_F(SettingsTest, ApiKeyIsStoredSealedAndNeverReplied) {
  ok("set_deepseek_config", {{"input",
                              {{"apiKey", "  sk-live-4f9a2c  "},
                               {"baseUrl", " https://llm.example/v1 "},
                               {"model", "deepseek-reasoner"},
                               {"provider", " anthropic "}}}});
  auto stored = row("deepseek_api_key");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(is_sealed(*stored));
  // Looks for the start of the key only, so even a partly readable value would be found.
  EXPECT_EQ(stored->find("sk-live"), std::string::npos);

  Json view = ok("get_deepseek_config");
  EXPECT_EQ(view.dump(),
            R"({"hasApiKey":true,"baseUrl":"https://llm.example/v1","model":"deepseek-reasoner",)"
            R"("provider":"anthropic"})");
  {
    // The block limits the lock, which is released before the files are read. Opening the sealed
    // row must give back the trimmed key.
    auto lock = db().lock();
    AiConfig config = load_ai_config(lock.conn());
    EXPECT_EQ(config.api_key, "sk-live-4f9a2c");
    EXPECT_EQ(config.provider, "anthropic");
  }

  // Not in the database file nor its write-ahead log.
  for (const char* file : {"done.db", "done.db-wal"}) {
    // SQLite in write-ahead mode keeps fresh writes in the log until a checkpoint, so the main
    // file alone would not prove that the key is absent.
    std::ifstream in(dir.path() / file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("sk-live-4f9a2c"), std::string::npos) << file;
  }
}

TEST_F(SettingsTest, BlankInputsFallBackAndLeaveKeyAndProviderAlone) {
  ok("set_deepseek_config",
     {{"input", {{"apiKey", "sk-first"}, {"baseUrl", "u"}, {"model", "m"}, {"provider", "anthropic"}}}});
  const auto sealed = row("deepseek_api_key");
  ok("set_deepseek_config",
     {{"input", {{"apiKey", " \u3000 "}, {"baseUrl", ""}, {"model", "  "}, {"provider", "Anthropic"}}}});
  // The sealed text is the very same, so the key was not even sealed again.
  EXPECT_EQ(row("deepseek_api_key"), sealed);
  EXPECT_EQ(row("deepseek_base_url"), "https://api.deepseek.com");
  EXPECT_EQ(row("deepseek_model"), "deepseek-chat");
  // "Anthropic" with a capital is not a known name. It is passed over without an error, and the
  // stored provider stays.
  EXPECT_EQ(row("ai_provider"), "anthropic");

  // Absent apiKey and provider: the same.
  ok("set_deepseek_config", {{"input", {{"baseUrl", "b"}, {"model", "m2"}}}});
  EXPECT_EQ(row("deepseek_api_key"), sealed);
  EXPECT_EQ(row("ai_provider"), "anthropic");
  ok("set_deepseek_config",
     {{"input", {{"baseUrl", "b"}, {"model", "m2"}, {"provider", "openai_compatible"}}}});
  EXPECT_EQ(row("ai_provider"), "openai_compatible");

  // The address may be blank, but it has to be there.
  EXPECT_NE(error("set_deepseek_config", {{"input", {{"model", "m"}}}}).find("baseUrl"), std::string::npos);
}

TEST_F(SettingsTest, AKeyWithALineBreakOrControlCharacterInsideIsRefusedAndNothingWritten) {
  ok("set_deepseek_config",
     {{"input", {{"apiKey", "sk-first"}, {"baseUrl", "u"}, {"model", "m"}, {"provider", "anthropic"}}}});
  const auto sealed = row("deepseek_api_key");
  // Covers line breaks, tab, delete, escape and control characters beyond ASCII. The one with a
  // zero byte needs its length of 6 spelled out, since a plain literal would end at the zero. In
  // the last one the text after the break would read as a header line of its own.
  const std::string refused[] = {
      "sk-a\nb",    "sk-a\r\nb",    "sk-a\rb",      "sk-a\tb",
      "sk-a\x7f",   "sk-a\x1b[0m",  "sk-a\u0085b",  "sk-a\u009fb",
      std::string("sk-a\0b", 6),   " sk-a\nX-Injected: 1 ",
  };
  for (const std::string& key : refused) {
    Json input = {{"apiKey", key}, {"baseUrl", "u2"}, {"model", "m2"}, {"provider", "openai_compatible"}};
    EXPECT_EQ(error("set_deepseek_config", {{"input", input}}), "settings.invalid_api_key")
        << Json(key).dump();
  }
  // The refused calls also carried a new address, model and provider. All four rows are unchanged,
  // so the key is checked before anything is written.
  EXPECT_EQ(row("deepseek_api_key"), sealed);
  EXPECT_EQ(row("deepseek_base_url"), "u");
  EXPECT_EQ(row("deepseek_model"), "m");
  EXPECT_EQ(row("ai_provider"), "anthropic");

  // Line breaks and blanks around a pasted key go with the trimming; text
  // that only looks unusual is kept.
  const std::pair<std::string, std::string> accepted[] = {
      {"\r\n sk-pasted\n", "sk-pasted"},
      {"sk-\u00a0ключ", "sk-\u00a0ключ"},
  };
  for (const auto& [typed, kept] : accepted) {
    ok("set_deepseek_config", {{"input", {{"apiKey", typed}, {"baseUrl", "u"}, {"model", "m"}}}});
    auto lock = db().lock();
    EXPECT_EQ(load_ai_config(lock.conn()).api_key, kept) << Json(typed).dump();
  }
}

TEST_F(SettingsTest, LoadAiConfigReadsStoredRowsAsTheyAre) {
  // A missing row gives the default and an unknown provider becomes openai_compatible, but a
  // stored empty address stays empty: blanks are replaced when saving, not when loading. For the
  // key, an empty optional means none can be used, while an empty text is a key that was stored
  // that way.
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string provider;
    std::optional<std::string> key;
    std::string base_url;
    std::string model;
  } cases[] = {
      {{{"ai_provider", "kelvarion"}}, "openai_compatible", std::nullopt, "https://api.deepseek.com",
       "deepseek-chat"},
      {{{"ai_provider", "gemini"}, {"deepseek_base_url", ""}, {"deepseek_model", "x"}}, "gemini",
       std::nullopt, "", "x"},
      // A plain key written before keys were sealed, and an empty one, count.
      {{{"deepseek_api_key", "sk-plain-old"}}, "openai_compatible", "sk-plain-old",
       "https://api.deepseek.com", "deepseek-chat"},
      {{{"deepseek_api_key", ""}}, "openai_compatible", "", "https://api.deepseek.com", "deepseek-chat"},
      // Sealed under a key this machine does not have: no key, not garbage.
      {{{"deepseek_api_key", "kvsealed:1:f:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}},
       "openai_compatible", std::nullopt, "https://api.deepseek.com", "deepseek-chat"},
  };
  for (const auto& c : cases) {
    {
      auto lock = db().lock();
      // Clears the rows of the case before, so that a setting the next case does not name really
      // is missing.
      lock->execute("DELETE FROM settings WHERE key <> 'ai_use_official'");
    }
    for (const auto& [key, value] : c.rows) put(key, value);
    auto lock = db().lock();
    AiConfig config = load_ai_config(lock.conn());
    EXPECT_EQ(config.provider, c.provider);
    EXPECT_EQ(config.api_key, c.key);
    EXPECT_EQ(config.base_url, c.base_url);
    EXPECT_EQ(config.model, c.model);
  }
  put("deepseek_api_key", "sk-plain-old");
  EXPECT_EQ(ok("get_deepseek_config")["hasApiKey"], true);
  // The next write of a key seals it.
  ok("set_deepseek_config", {{"input", {{"apiKey", "sk-new"}, {"baseUrl", ""}, {"model", ""}}}});
  EXPECT_TRUE(is_sealed(*row("deepseek_api_key")));
}

// Without its table every command that reaches the store gives one fixed key and not SQLite's own
// message.
TEST_F(SettingsTest, DatabaseFailuresReplyTheSettingsKey) {
  {
    auto lock = db().lock();
    lock->execute("DROP TABLE settings");
  }
  EXPECT_EQ(error("get_language"), "settings.sqlite");
  EXPECT_EQ(error("set_language", {{"lang", "en"}}), "settings.sqlite");
  EXPECT_EQ(error("get_deepseek_config"), "settings.sqlite");
  EXPECT_EQ(error("set_deepseek_config", {{"input", {{"apiKey", "sk-x"}, {"baseUrl", ""}, {"model", ""}}}}),
            "settings.sqlite");
  // The language check comes before the store is touched.
  EXPECT_EQ(error("set_language", {{"lang", "xx"}}), "settings.invalid_language");
}

TEST_F(SettingsTest, KeyThatCannotBeSealedIsNotStored) {
  ok("set_deepseek_config", {{"input", {{"apiKey", "sk-kept"}, {"baseUrl", "b"}, {"model", "m"}}}});
  const auto before = row("deepseek_api_key");
  // No place for a key file any more: sealing fails, nothing is written in the clear.
  secrets::forget_master_keys();
  // The file then written under the directory's name keeps the directory from being created again.
  std::filesystem::remove_all(dir.path() / "config");
  { std::ofstream(dir.path() / "config") << "a file"; }
  std::string text = error("set_deepseek_config",
                           {{"input", {{"apiKey", "sk-secret-new"}, {"baseUrl", "b2"}, {"model", "m"}}}});
  // rfind with position 0 tests for a prefix; the rest of the message may vary but must not
  // contain the key.
  EXPECT_EQ(text.rfind("secrets.unavailable: ", 0), 0u) << text;
  EXPECT_EQ(text.find("sk-secret-new"), std::string::npos);
  EXPECT_EQ(row("deepseek_api_key"), before);
  // The address sent with the refused key is not saved either: the command writes everything or
  // nothing.
  EXPECT_EQ(row("deepseek_base_url"), "b");
}

}  // namespace
}  // namespace kv
