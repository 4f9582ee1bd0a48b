/*
 * Turns the text of an update manifest into the release to offer, or into nothing when it is not
 * newer than the current version. Small readers take the fields out of the parsed JSON and report
 * a missing or unreadable one under a single error code. The general fields are checked before the
 * versions are compared, the platform's own entry only afterwards.
 */
#include "src/updates/manifest.hpp"

#include "src/core/json.hpp"
#include "src/updates/update_error.hpp"

namespace kv::updates {
namespace {

[[noreturn]] void invalid(const std::string& why) { throw UpdateError("updater.invalid_manifest", why); }

const Json& required(const Json& object, const char* key) {
  if (!object.contains(key)) invalid(std::string("missing `") + key + "`");
  return object[key];
}

// A missing key goes to the reader as a null pointer; a value it rejects is reported with the
// key's name.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  try {
    return read_optional_text(object.contains(key) ? &object[key] : nullptr);
  } catch (const JsonReadError& e) {
    invalid(std::string("`") + key + "`: " + e.what());
  }
}

std::string text(const Json& object, const char* key) {
  try {
    return read_text(required(object, key));
  } catch (const JsonReadError& e) {
    invalid(std::string("`") + key + "`: " + e.what());
  }
}

}  // namespace

std::optional<Release> offered_release(std::string_view body, std::string_view platform,
                                       const Version& current) {
  Json doc;
  try {
    doc = parse_json(body, true);
  } catch (const std::exception& e) {
    invalid(e.what());
  }
  if (!doc.is_object()) invalid("not an object");

  Release release;
  release.version = text(doc, "version");
  std::optional<Version> offered = parse_version(release.version);
  if (!offered) invalid("`version` is not a semantic version: " + release.version);
  release.notes = optional_text(doc, "notes");
  release.pub_date = optional_text(doc, "pub_date");
  const Json& platforms = required(doc, "platforms");
  if (!platforms.is_object()) invalid("`platforms` is not an object");

  // An equal version offers nothing either: with 0.6.0 running, a manifest for 0.6.0 ends here.
  // Because this comes before the platform lookup, a program that is up to date gets no error when
  // its platform has no entry.
  if (compare_versions(*offered, current) <= 0) return std::nullopt;

  if (!platforms.contains(std::string(platform)))
    throw UpdateError("updater.no_platform", "no entry for " + std::string(platform));
  const Json& entry = platforms[std::string(platform)];
  if (!entry.is_object()) invalid("the entry for " + std::string(platform) + " is not an object");
  release.url = text(entry, "url");
  release.signature = text(entry, "signature");
  return release;
}

}  // namespace kv::updates
