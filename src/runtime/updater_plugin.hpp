#pragma once
// The updater plugin's commands as the page calls them:
//
//   "plugin:updater|check" {} -> null, or the offered update
//       {"rid", "currentVersion", "version", "date", "body"}; `rid` is the
//       handle the install names it by.
//   "plugin:updater|download_and_install" {"rid", "onEvent"} -> null once
//       the update is downloaded, verified and in place of the executable.
//       `onEvent` names the event (under "updater://progress/") on which the
//       download reports, in order: {"event": "Started", "data":
//       {"contentLength"?}}, {"event": "Progress", "data": {"chunkLength"}}
//       for each piece, and {"event": "Finished"}; the page listens to it
//       before it asks.
//
// Both wait on the network (and the install on the disk), so they run on the
// worker pool, never on the window's thread or the command thread. The other
// updater commands the permissions grant are not used by the page and
// answer with an error.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "src/core/json.hpp"
#include "src/core/worker_pool.hpp"
#include "src/runtime/event_hub.hpp"
#include "src/runtime/host.hpp"
#include "src/updates/updater.hpp"

namespace kv {

inline constexpr char kUpdaterPluginPrefix[] = "plugin:updater|";
inline constexpr char kUpdaterProgressPrefix[] = "updater://progress/";

class UpdaterPlugin {
 public:
  UpdaterPlugin(updates::UpdaterSettings settings, EventHub& events, WorkerPool& pool)
      : updater_(std::move(settings)), events_(events), pool_(pool) {}

  static bool handles(const std::string& name) { return name.rfind(kUpdaterPluginPrefix, 0) == 0; }

  // Any thread. Answers `reply` once, later, from the pool.
  void handle(const std::string& name, const Json& args, const Responder& reply);

 private:
  void check(const Responder& reply);
  void download_and_install(const std::string& name, const Json& args, const Responder& reply);

  updates::Updater updater_;
  EventHub& events_;
  WorkerPool& pool_;
  std::mutex mutex_;
  std::map<std::uint64_t, updates::Release> offered_;  // the last check's, by handle
  std::uint64_t next_rid_ = 1;
  bool installing_ = false;
};

}  // namespace kv
