/*
 * Parses semantic versions into digit strings and identifiers, and orders them. parse_version()
 * peels the text from the right: build metadata first, then the pre-release, then the three core
 * numbers. compare_versions() relies on the checks made there, above all on numbers having no
 * leading zero, so a Version filled in by hand must keep to the same rule.
 */
#include "src/updates/version.hpp"

#include <algorithm>

namespace kv::updates {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_numeric(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
}

// Digits without a leading zero ("0" itself is fine).
bool is_number(std::string_view part) { return is_numeric(part) && (part.size() == 1 || part[0] != '0'); }

bool is_identifier(std::string_view part) {
  return !part.empty() &&
         std::all_of(part.begin(), part.end(), [](char c) { return is_digit(c) || is_letter(c) || c == '-'; });
}

// An empty text, or two dots in a row, gives an empty part, which the callers' checks then refuse:
// "1.0.0-" and "1..0" both fail that way. The parts are views into `text` and last no longer than
// it does.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

int compare_numbers(std::string_view a, std::string_view b) {
  // Without leading zeros more digits mean a bigger number, so "10" beats "9"; at equal length,
  // text order is number order.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Numeric identifiers come before alphanumeric ones; alphanumeric ones
// compare in ASCII order.
int compare_identifiers(std::string_view a, std::string_view b) {
  bool a_num = is_numeric(a), b_num = is_numeric(b);
  if (a_num && b_num) return compare_numbers(a, b);
  if (a_num != b_num) return a_num ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  // The '+' is looked for first because build metadata may itself hold a '-': "1.0.0+a-b" has no
  // pre-release.
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split_dots(text.substr(plus + 1)))
      if (!is_identifier(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  Version v;
  // The first '-' ends the core; later ones belong to the identifiers, so "1.0.0-a-b" has the
  // single identifier "a-b".
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split_dots(text.substr(dash + 1))) {
      // "01" is refused because compare_numbers() would take it as bigger than "9"; "0a" is not
      // numeric and passes.
      if (!is_identifier(part) || (is_numeric(part) && !is_number(part))) return std::nullopt;
      v.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  std::vector<std::string_view> core = split_dots(text);
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), is_number)) return std::nullopt;
  v.major = core[0];
  v.minor = core[1];
  v.patch = core[2];
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  for (auto part : {&Version::major, &Version::minor, &Version::patch})
    if (int c = compare_numbers(a.*part, b.*part)) return c;
  // A pre-release comes before the release itself.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  // For "1.0.0-rc" against "1.0.0-rc.1" one identifier is shared and equal, so the lengths decide
  // and the result is -1.
  size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < shared; ++i)
    if (int c = compare_identifiers(a.pre_release[i], b.pre_release[i])) return c;
  // Equal so far: the longer list of identifiers comes after.
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace kv::updates
