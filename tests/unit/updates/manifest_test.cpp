// The manifest's form, and which versions are offered.
#include <gtest/gtest.h>

#include "src/updates/manifest.hpp"
#include "src/updates/update_error.hpp"

namespace kv::updates {
namespace {

// Parsed once for the whole file. Dereferencing the optional relies on this literal being a valid
// version.
const Version kRunning = *parse_version("0.5.0-qor.1");

// Folds the three outcomes, a release, nothing newer and a thrown refusal, into one string, so
// that a table can list manifests beside their expected results.
std::string offered(const std::string& body) {
  try {
    std::optional<Release> r = offered_release(body, "linux-x86_64", kRunning);
    return r ? "offers " + r->version : "no update";
  } catch (const UpdateError& e) {
    return e.what();
  }
}

// The arguments are pasted in as they are: version must need no JSON escaping, and platforms must
// itself be JSON.
std::string manifest(const std::string& version, const std::string& platforms =
                         R"({"linux-x86_64":{"url":"https://u.example/k","signature":"c2ln"}})") {
  return R"({"version":")" + version + R"(","notes":"n","pub_date":"2026-12-01T10:00:00Z","platforms":)" +
         platforms + "}";
}

// The order is that of semantic versioning. 0.5.0 is newer than its own pre-release 0.5.0-qor.1,
// qor.2 is newer than qor.1, and the build part in "+rebuild" does not count, so that version
// equals the running one.
TEST(UpdateManifest, OnlyANewerVersionIsOffered) {
  const std::pair<std::string, std::string> cases[] = {
      {manifest("0.5.0"), "offers 0.5.0"},
      {manifest("0.5.0-qor.2"), "offers 0.5.0-qor.2"},
      {manifest("1.0.0"), "offers 1.0.0"},
      {manifest("0.5.0-qor.1"), "no update"},
      {manifest("0.5.0-qor.1+rebuild"), "no update"},
      {manifest("0.5.0-qor.0"), "no update"},
      {manifest("0.4.9"), "no update"},
      // A version that is not newer needs no package for this system.
      {manifest("0.4.0", "{}"), "no update"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(offered(body), expected) << body;
}

TEST(UpdateManifest, ReadsTheReleaseForThisSystem) {
  std::optional<Release> r = offered_release(
      R"({"version":"0.6.0","notes":"Line one\nLine two","pub_date":"2026-12-01T10:00:00Z",
          "platforms":{"windows-x86_64":{"url":"https://u.example/w","signature":"d2lu"},
                       "linux-x86_64":{"url":"https://u.example/l","signature":"bGlu"}}})",
      "linux-x86_64", kRunning);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, "0.6.0");
  EXPECT_EQ(r->notes, "Line one\nLine two");
  EXPECT_EQ(r->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(r->url, "https://u.example/l");
  EXPECT_EQ(r->signature, "bGlu");

  // A null member and a missing one both read as absent. The address "u" is accepted here, so
  // reading the manifest does not judge the form of the URL.
  r = offered_release(R"({"version":"0.6.0","notes":null,"platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
                      "linux-x86_64", kRunning);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->notes);
  EXPECT_FALSE(r->pub_date);
}

// Two refusals are kept apart: no_platform means a well-formed manifest without an entry for this
// system, and invalid_manifest covers the rest. The form is checked first, so a numeric version is
// invalid even though its platforms are empty too. A version needs three numbers and no leading
// "v". A repeated key is refused outright; had the last one won, 0.4.0 would have read as "no
// update".
TEST(UpdateManifest, AnythingElseIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "updater.invalid_manifest"},
      {"<html>Not here</html>", "updater.invalid_manifest"},
      {"[]", "updater.invalid_manifest"},
      {R"({"version":"0.6.0"})", "updater.invalid_manifest"},
      {R"({"platforms":{}})", "updater.invalid_manifest"},
      {manifest("v0.6.0"), "updater.invalid_manifest"},
      {manifest("0.6"), "updater.invalid_manifest"},
      {R"({"version":6,"platforms":{}})", "updater.invalid_manifest"},
      {R"({"version":"0.6.0","notes":5,"platforms":{}})", "updater.invalid_manifest"},
      {R"({"version":"0.6.0","platforms":[]})", "updater.invalid_manifest"},
      {R"({"version":"0.6.0","version":"0.4.0","platforms":{}})", "updater.invalid_manifest"},
      {manifest("0.6.0", "{}"), "updater.no_platform"},
      {manifest("0.6.0", R"({"linux-aarch64":{"url":"u","signature":"s"}})"), "updater.no_platform"},
      {manifest("0.6.0", R"({"linux-x86_64":"https://u.example/k"})"), "updater.invalid_manifest"},
      {manifest("0.6.0", R"({"linux-x86_64":{"url":"u"}})"), "updater.invalid_manifest"},
      {manifest("0.6.0", R"({"linux-x86_64":{"signature":"s"}})"), "updater.invalid_manifest"},
      {manifest("0.6.0", R"({"linux-x86_64":{"url":null,"signature":"s"}})"), "updater.invalid_manifest"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(offered(body), expected) << body;
}

}  // namespace
}  // namespace kv::updates
