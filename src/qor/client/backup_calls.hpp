#pragma once
// The account service's backup calls: register a new backup file and get the
// request that carries it to storage, list the account's backups, and get
// the request that fetches one of them. Each makes one request with the
// access token it is given; the caller applies the refresh rule.
#include <cstdint>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/qor/client/api_client.hpp"

namespace kv::qor {

// A request the service prepares for a transfer to or from its storage.
struct Ticket {
  std::string method;
  std::string url;
  Json headers;  // any JSON value; only an object's text members are headers
};

struct BackupCreated {
  std::string id;
  Ticket upload;
};

struct BackupMeta {
  std::string id;
  std::int64_t seq = 0;
  std::string filename;
  std::int64_t size = 0;
  std::string sha256;
  std::string status;
  std::string created_at;
};

struct BackupList {
  std::uint64_t limit_bytes = 0;
  std::int64_t used_bytes = 0;
  std::vector<BackupMeta> backups;  // in the service's order
};

struct DownloadTicket {
  std::string id;
  Ticket download;
};

// The records read strictly: every listed key required and given once, no
// type conversion, no null, nothing but white space after the value.
// Failure: Network "响应解析失败: ..." with the reader's reason.
BackupCreated read_backup_created(std::string_view text);
BackupList read_backup_list(std::string_view text);
DownloadTicket read_download_ticket(std::string_view text);

// POST /backups with {filename, size, sha256}.
BackupCreated api_create_backup(const ApiClient& client, const std::string& token,
                                const std::string& filename, std::int64_t size,
                                const std::string& sha256);
// GET /backups.
BackupList api_list_backups(const ApiClient& client, const std::string& token);
// GET /backups/{id}/download-url, the id as one percent-encoded path segment
// so an id from a reply can name no other path of the service.
DownloadTicket api_download_url(const ApiClient& client, const std::string& token,
                                const std::string& id);

}  // namespace kv::qor
