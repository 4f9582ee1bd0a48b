#include "src/ai/reply_json.hpp"

#include <optional>
#include <set>
#include <string>

namespace kv {
namespace {

// One open object or array while the body is parsed.
struct Frame {
  bool array = false;
  std::string member;          // objects: the member now being read
  std::size_t elements = 0;    // arrays: elements begun so far
  std::set<std::string> seen;  // objects: members on a read path met so far
};

bool step_matches(std::string_view step, const Frame& frame) {
  if (!frame.array) return step == frame.member;
  return step == "[]" || (step == "[0]" && frame.elements == 1);
}

// Whether the member just named in the innermost object lies on a read path.
bool on_read_path(const std::vector<Frame>& frames, const std::vector<ReplyPath>& read) {
  for (const ReplyPath& path : read) {
    if (frames.size() > path.size()) continue;
    bool match = true;
    for (std::size_t i = 0; match && i < frames.size(); ++i) match = step_matches(path[i], frames[i]);
    if (match) return true;
  }
  return false;
}

}  // namespace

Json parse_reply(std::string_view body, const std::vector<ReplyPath>& read) {
  std::vector<Frame> frames;
  std::optional<std::string> duplicate;
  auto begin_value = [&] {
    if (!frames.empty() && frames.back().array) ++frames.back().elements;
  };
  auto track = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        begin_value();
        frames.push_back({});
        break;
      case Json::parse_event_t::array_start:
        begin_value();
        frames.emplace_back().array = true;
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end: frames.pop_back(); break;
      case Json::parse_event_t::key: {
        Frame& object = frames.back();
        object.member = parsed.get<std::string>();
        if (!duplicate && on_read_path(frames, read) && !object.seen.insert(object.member).second)
          duplicate = object.member;
        break;
      }
      case Json::parse_event_t::value: begin_value(); break;
    }
    return true;
  };
  Json out;
  try {
    out = Json::parse(body.begin(), body.end(), track);
  } catch (const Json::parse_error& e) {
    throw JsonReadError(e.what());
  }
  if (duplicate) throw JsonReadError("duplicate field `" + *duplicate + "`");
  return out;
}

}  // namespace kv
