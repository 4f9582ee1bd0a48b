/*
 * Uploads an archive to cloud storage and restores one from it. Both directions take two hops: an
 * authed_call to the service obtains a ticket, then a request made with that ticket moves the file
 * itself. On the way up the archive is sealed, if the account needs it, before its size and hash
 * are registered; on the way down the file is checked against those two values before it is
 * decrypted and handed to the host. Archives can be large, so strings are moved and released as
 * early as possible.
 */
#include "src/commands/qor_backups/cloud_backup.hpp"

#include <algorithm>
#include <utility>

#include "src/commands/qor_backups/restore_file.hpp"
#include "src/core/files.hpp"
#include "src/core/utf8.hpp"
#include "src/qor/backup_cipher/backup_cipher.hpp"
#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "src/qor/bridge/ticket_request.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/authed_call.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/qor/webdav/webdav_client.hpp"

namespace kv::qor {
namespace {

// An error page of the storage is read only this far.
constexpr size_t kTicketReplyLimit = size_t{1} << 20;

bool is_2xx(long status) { return status >= 200 && status <= 299; }

// Gives the reply's "status" member, or null when the reply is not an object or lacks it. A body
// that cannot be parsed is a network error, even though the upload itself was answered with a 2xx
// status.
Json upload_status(std::string_view body) {
  Json reply;
  try {
    reply = parse_json(utf8::decode_lossy(body));
  } catch (const JsonReadError& e) {
    throw QorError::network(std::string("响应解析失败: ") + e.what());
  }
  if (reply.is_object()) {
    auto it = reply.find("status");
    if (it != reply.end()) return *it;
  }
  return nullptr;
}

// The entry's file, streamed into a private file of the data folder and
// judged as it arrives: storage that hands back other bytes than were
// registered (a stale object, a truncated copy, a size claimed to make this
// program hold what it says) is caught before a byte is merged, and never
// held in memory. Only a file of the entry's size and SHA-256 is read back.
std::string download_entry(QorEngine& engine, const Ticket& ticket, const BackupMeta& entry) {
  // A negative size counts as 0. Cast directly, -1 would become 18446744073709551615 and switch
  // off the running limit below.
  const std::uint64_t expected = static_cast<std::uint64_t>(std::max<std::int64_t>(entry.size, 0));
  // The lambda is called on the spot, so the file can be created inside a try block and still
  // outlive it.
  files::PrivateFile download = [&] {
    try {
      return new_restore_file(engine.session_file().parent_path(), ".zip.enc");
    } catch (const files::FileError& e) {
      throw QorError::state(e.what());
    }
  }();
  std::uint64_t received = 0;
  Sha256Stream digest;
  const TicketReply reply =
      fetch_ticket_to(engine.client(), ticket, "GET", kMaxBackupDownloadBytes, [&](std::string_view piece) {
        received += piece.size();
        // Checked before the piece is hashed or written. For an entry of 1000 bytes, pieces of 600
        // and 500 bring the count to 1100, and the second one ends the transfer.
        if (received > expected) throw QorError::state(kDownloadMismatch);
        digest.update(piece);
        try {
          download.write(piece);
        } catch (const files::FileError& e) {
          throw QorError::state(e.what());
        }
      });
  // The status is judged before size and hash, so a refusal by the storage is reported as such and
  // not as a mismatch.
  if (!is_2xx(reply.status)) throw api_error_from_response(reply.status, utf8::decode_lossy(reply.body));
  // The running check catches only a file that is too long; a short one shows up here, when the
  // totals are compared.
  if (received != expected || digest.finish_hex() != entry.sha256) throw QorError::state(kDownloadMismatch);
  try {
    return download.read_whole();
  } catch (const files::FileError& e) {
    throw QorError::state(e.what());
  }
}

}  // namespace

Json run_cloud_backup(QorEngine& engine, std::string archive, const std::string& name,
                      std::optional<std::chrono::steady_clock::time_point> upload_deadline) {
  // The flag is read once: a sign-in to another account meanwhile must not
  // send this one's data unsealed.
  std::string file;
  if (engine.state().e2e) {
    file = encrypt_backup(engine.current_data_key(), archive);
  } else {
    file = std::move(archive);
  }
  // After sealing, the plain archive still sits beside the sealed copy; its memory is given up
  // before the upload starts.
  archive.clear();
  archive.shrink_to_fit();
  const auto size = static_cast<std::int64_t>(file.size());
  // Size and hash describe the bytes as uploaded, sealed or not, because download_entry compares
  // them before any decryption.
  const std::string sha256 = sha256_hex(file);

  const BackupCreated created = authed_call(engine, [&](const ApiClient& client, const std::string& token) {
    return api_create_backup(client, token, name, size, sha256);
  });

  std::optional<http::Deadline> deadline;
  if (upload_deadline) {
    // The time left is measured after the registration, so what that request used counts against
    // the upload. With 30 seconds allowed and 5 spent, 25000 ms remain; a deadline already past
    // gives 0, never a negative span.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *upload_deadline - std::chrono::steady_clock::now());
    deadline = http::Deadline{*upload_deadline, std::max(left, std::chrono::milliseconds(0))};
  }
  const TicketReply uploaded =
      send_ticket(engine.client(), created.upload, "PUT", std::move(file), kTicketReplyLimit, deadline);
  if (!is_2xx(uploaded.status))
    throw api_error_from_response(uploaded.status, utf8::decode_lossy(uploaded.body));

  // Members in byte order of their keys.
  Json reply = Json::object();
  reply["filename"] = name;
  reply["id"] = created.id;
  reply["size"] = size;
  reply["status"] = upload_status(uploaded.body);
  return reply;
}

Json qor_backup_now(const QorBridge& bridge) {
  std::string archive = call_host(bridge.host().host_export_backup);
  const std::string name = backup_file_name();
  return run_cloud_backup(bridge.engine(), std::move(archive), name);
}

// The typed list serves both the page's listing and the restore, which needs an entry's id, size
// and hash.
BackupList engine_list_backups(QorEngine& engine) {
  return authed_call(engine, [](const ApiClient& client, const std::string& token) {
    return api_list_backups(client, token);
  });
}

Json qor_list_backups(QorEngine& engine) {
  Json backups = Json::array();
  for (const BackupMeta& m : engine_list_backups(engine).backups) {
    Json entry = Json::object();
    entry["createdAt"] = m.created_at;
    entry["filename"] = m.filename;
    entry["id"] = m.id;
    entry["seq"] = m.seq;
    entry["sha256"] = m.sha256;
    entry["size"] = m.size;
    entry["status"] = m.status;
    backups.push_back(std::move(entry));
  }
  Json reply = Json::object();
  reply["backups"] = std::move(backups);
  return reply;
}

Json qor_restore_latest(const QorBridge& bridge) {
  QorEngine& engine = bridge.engine();
  // Read once before the requests, so whether to decrypt is settled by the session the restore
  // began with.
  const bool e2e = engine.state().e2e;
  const BackupList list = engine_list_backups(engine);
  // Takes the first complete entry in the order the service returned; nothing here sorts, so
  // "latest" rests on that order. If the first entry is unfinished and the next two are complete,
  // the second is chosen.
  auto chosen = std::find_if(list.backups.begin(), list.backups.end(),
                             [](const BackupMeta& m) { return m.status == "complete"; });
  if (chosen == list.backups.end()) throw QorError::state(kNoCompleteBackup);

  const DownloadTicket ticket = authed_call(engine, [&](const ApiClient& client, const std::string& token) {
    return api_download_url(client, token, chosen->id);
  });
  std::string file = download_entry(engine, ticket.download, *chosen);
  // Decryption ends before the host is called, so without a key, or with a file that cannot be
  // opened, nothing has been merged.
  std::string archive = e2e ? decrypt_backup(engine.current_data_key(), file) : std::move(file);
  // Frees the downloaded copy, so that only the opened archive is held while the host restores it.
  file.clear();
  file.shrink_to_fit();
  Json summary = call_host(bridge.host().host_restore_backup, std::move(archive));

  Json reply = Json::object();
  reply["filename"] = chosen->filename;
  reply["summary"] = std::move(summary);
  return reply;
}

}  // namespace kv::qor
