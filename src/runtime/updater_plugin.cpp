/*
 * Serves the page's updater commands by running the work on the worker pool and turning its
 * outcome into the reply. A check files the release it found under a new rid, and an install has
 * to name a rid still on offer. Offers, the rid counter and the installing flag are shared between
 * callers and pool jobs under one mutex, while download progress travels apart from the reply, as
 * events on a channel the page names.
 */
#include "src/runtime/updater_plugin.hpp"

#include <cstdio>

#include "src/updates/update_error.hpp"

namespace kv {
namespace {

// Runs one updater step for the page: its failure becomes the reply's text,
// and the particulars go to the error output for whoever looks into it.
template <typename Work>
void answer(const Responder& reply, Work work) {
  try {
    reply->ok(work());
  } catch (const updates::UpdateError& e) {
    if (!e.detail().empty()) std::fprintf(stderr, "kelvarion: %s: %s\n", e.what(), e.detail().c_str());
    reply->error(e.what());
  } catch (const CommandError& e) {
    reply->error(e.what());
  } catch (const std::exception& e) {
    // The page gets one fixed key for unforeseen failures; the exception's own text goes only to
    // stderr.
    std::fprintf(stderr, "kelvarion: update failed: %s\n", e.what());
    reply->error("updater.install_failed");
  }
}

Json progress_event(const char* kind, Json data = nullptr) {
  Json event = Json::object();
  event["event"] = kind;
  if (!data.is_null()) event["data"] = std::move(data);
  return event;
}

}  // namespace

void UpdaterPlugin::handle(const std::string& name, const Json& args, const Responder& reply) {
  // Call this only after handles() has accepted the name, as the runtime does: substr throws on a
  // name shorter than the prefix.
  const std::string command = name.substr(sizeof(kUpdaterPluginPrefix) - 1);
  if (command == "check") return check(reply);
  if (command == "download_and_install") return download_and_install(name, args, reply);
  reply->error(name + " is not supported by this program");
}

void UpdaterPlugin::check(const Responder& reply) {
  pool_.post([this, reply] {
    answer(reply, [this]() -> Json {
      std::optional<updates::Release> release = updater_.check();
      // Locked only after the check has returned, so an install request need not wait for it.
      std::lock_guard lock(mutex_);
      // Only the latest answer stands, as on the page; an install already
      // under way has its own copy of its release.
      offered_.clear();
      // A null value tells the page there is no update; the rids offered earlier are void by now
      // too.
      if (!release) return nullptr;
      const std::uint64_t rid = next_rid_++;
      Json found = Json::object();
      found["rid"] = rid;
      found["currentVersion"] = updater_.settings().current_version;
      found["version"] = release->version;
      found["date"] = release->pub_date ? Json(*release->pub_date) : Json(nullptr);
      found["body"] = release->notes ? Json(*release->notes) : Json(nullptr);
      // Moved last, since the fields above are still read from the release.
      offered_[rid] = std::move(*release);
      return found;
    });
  });
}

void UpdaterPlugin::download_and_install(const std::string& name, const Json& args,
                                         const Responder& reply) {
  std::uint64_t rid = 0;
  std::string channel;
  try {
    if (!args.is_object() || !args.contains("rid") || !args.contains("onEvent"))
      throw JsonReadError("`rid` and `onEvent` are required");
    rid = read_u64(args["rid"]);
    channel = read_text(args["onEvent"]);
  } catch (const JsonReadError& e) {
    return reply->error(name + ": invalid arguments: " + e.what());
  }
  // Only an event of its own: the download must not speak for another area.
  if (channel.rfind(kUpdaterProgressPrefix, 0) != 0)
    return reply->error(name + ": `onEvent` must name an event under " + kUpdaterProgressPrefix);

  updates::Release release;
  {
    std::lock_guard lock(mutex_);
    auto found = offered_.find(rid);
    if (found == offered_.end()) return reply->error("updater.unknown_update");
    if (installing_) return reply->error("updater.busy");
    // Set before the job is posted, so a second request arriving while the first is still queued
    // gets "updater.busy".
    installing_ = true;
    release = found->second;
  }
  pool_.post([this, reply, rid, release = std::move(release), channel] {
    answer(reply, [&]() -> Json {
      // Clears the flag on success and on a throw alike, before the reply goes out. It is declared
      // ahead of the lock taken at the end, so that lock is released first; the other order would
      // lock the mutex twice on one thread.
      struct Done {
        UpdaterPlugin* self;
        ~Done() {
          std::lock_guard lock(self->mutex_);
          self->installing_ = false;
        }
      } done{this};
      updates::DownloadEvents events;
      events.started = [&](std::optional<std::uint64_t> length) {
        Json data = Json::object();
        if (length) data["contentLength"] = *length;
        events_.emit(channel, progress_event("Started", std::move(data)));
      };
      events.progress = [&](std::size_t chunk) {
        events_.emit(channel, progress_event("Progress", Json{{"chunkLength", chunk}}));
      };
      events.finished = [&] { events_.emit(channel, progress_event("Finished")); };
      updater_.download_and_install(release, events);
      std::lock_guard lock(mutex_);
      // Reached only on success: after a failed install the same rid can be tried again, unless a
      // newer check has replaced the offers.
      offered_.erase(rid);
      return nullptr;
    });
  });
}

}  // namespace kv
