/*
 * Builds a script from the harness's list of names and selectors, and notes the names it sends
 * back. PageBridge injects the script with its token, and a mark returns through on_message to
 * note_page_mark. A name leaves the script's map once it has matched, so it is sent at most once
 * per document.
 */
#include "platform/linux/page_marks.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/ports/harness.hpp"
#include "src/core/json.hpp"

namespace kv::shell {
namespace {

// After the matching element has been laid out and painted: the first
// callback runs before the next frame is drawn, the timer after it.
constexpr char kWatcher[] = R"JS((() => {
  if (window.top !== window || !location.href.startsWith(@ORIGIN@ + "/")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.kelvarion;
  if (!channel) return;
  const left = new Map(@MARKS@);
  const send = (name) => requestAnimationFrame(() => setTimeout(() =>
    channel.postMessage(JSON.stringify({ token: @TOKEN@, mark: name })).catch(() => {}), 0));
  const observer = new MutationObserver(() => look());
  function look() {
    for (const [name, selector] of left) {
      if (!document.querySelector(selector)) continue;
      left.delete(name);
      send(name);
    }
    if (left.size === 0) observer.disconnect();
  }
  observer.observe(document, { childList: true, subtree: true, attributes: true });
  look();
})();)JS";

bool plain_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-';
  });
}

// Replaces the first occurrence and needs the marker to be present: replace throws when find
// returns npos.
void put(std::string& script, const std::string& marker, const std::string& value) {
  script.replace(script.find(marker), marker.size(), value);
}

}  // namespace

std::optional<std::string> page_marks_script(const std::string& token) {
  const auto dir = platform::harness_dir();
  if (!dir) return std::nullopt;
  std::ifstream in(*dir / "page-marks");
  if (!in) return std::nullopt;
  Json marks = Json::array();
  for (std::string line; std::getline(in, line);) {
    // The line "first-row .list li" splits at its first space into the name first-row and the
    // selector ".list li", whose own space survives. A line without a space, or with a name such
    // as first_row, is skipped.
    const auto space = line.find(' ');
    if (space == std::string::npos || !plain_name(line.substr(0, space))) continue;
    marks.push_back(Json::array({line.substr(0, space), line.substr(space + 1)}));
  }
  if (marks.empty()) return std::nullopt;
  std::string script = kWatcher;
  // dump() writes each value as an escaped literal, quotes included, so the markers in the script
  // stand without quotes.
  put(script, "@ORIGIN@", Json(kAppOrigin).dump());
  put(script, "@MARKS@", marks.dump());
  put(script, "@TOKEN@", Json(token).dump());
  return script;
}

void note_page_mark(const std::string& name) {
  if (platform::harness_dir() && plain_name(name)) platform::harness_note("page-mark " + name);
}

}  // namespace kv::shell
