/*
 * Reads the backup service's replies into records and makes the calls that fetch them. Each reader
 * runs inside read_reply(), which parses the text and turns a JsonReadError into a Network error,
 * so callers handle a malformed reply like a failed exchange. The tickets read here are what
 * send_ticket() and fetch_ticket_to() later carry out.
 */
#include "src/qor/client/backup_calls.hpp"

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

template <typename Read>
auto read_reply(std::string_view text, Read read) {
  try {
    // Parsing and reading share the try, so bad JSON and a field of the wrong type that raises
    // JsonReadError end the same way. Duplicate keys are refused, so a reply cannot give two
    // values for one field.
    return read(parse_json(text, /*reject_duplicates=*/true));
  } catch (const JsonReadError& e) {
    throw QorError::network(std::string("响应解析失败: ") + e.what());
  }
}

Ticket read_ticket(const Json& v) {
  Ticket t;
  // The callback gets a field's position in the name list, so the list and the branches must
  // change together: 0 is "method", 1 is "url".
  read_record(v, {"Ticket", {"method", "url", "headers"}, {true, true, true}},
              [&](size_t i, const Json& value) {
                if (i == 0) t.method = read_text(value);
                else if (i == 1) t.url = read_text(value);
                else t.headers = value;
              });
  return t;
}

BackupMeta read_meta(const Json& v) {
  BackupMeta m;
  read_record(v,
              {"BackupMeta",
               {"id", "seq", "filename", "size", "sha256", "status", "created_at"},
               std::vector<bool>(7, true)},
              [&](size_t i, const Json& value) {
                switch (i) {
                  case 0: m.id = read_text(value); break;
                  case 1: m.seq = read_i64(value); break;
                  case 2: m.filename = read_text(value); break;
                  case 3: m.size = read_i64(value); break;
                  case 4: m.sha256 = read_text(value); break;
                  case 5: m.status = read_text(value); break;
                  // Position 6. A name appended to the list without its own case would land here
                  // and overwrite created_at.
                  default: m.created_at = read_text(value); break;
                }
              });
  return m;
}

}  // namespace

BackupCreated read_backup_created(std::string_view text) {
  return read_reply(text, [](const Json& v) {
    BackupCreated r;
    read_record(v, {"BackupCreated", {"id", "upload"}, {true, true}}, [&](size_t i, const Json& value) {
      if (i == 0) r.id = read_text(value);
      else r.upload = read_ticket(value);
    });
    return r;
  });
}

DownloadTicket read_download_ticket(std::string_view text) {
  return read_reply(text, [](const Json& v) {
    DownloadTicket r;
    read_record(v, {"DownloadTicket", {"id", "download"}, {true, true}}, [&](size_t i, const Json& value) {
      if (i == 0) r.id = read_text(value);
      else r.download = read_ticket(value);
    });
    return r;
  });
}

BackupList read_backup_list(std::string_view text) {
  return read_reply(text, [](const Json& v) {
    BackupList r;
    read_record(v, {"BackupList", {"limit_bytes", "used_bytes", "backups"}, {true, true, true}},
                [&](size_t i, const Json& value) {
                  if (i == 0) {
                    r.limit_bytes = read_u64(value);
                  } else if (i == 1) {
                    r.used_bytes = read_i64(value);
                  } else {
                    // Iterating JSON that is no array would not fail: null would pass as an empty
                    // list and an object's values would be read as entries.
                    if (!value.is_array()) throw_invalid_type(value, "an array of BackupMeta");
                    // One malformed entry throws and fails the whole list; an empty array leaves
                    // `backups` empty.
                    for (const Json& entry : value) r.backups.push_back(read_meta(entry));
                  }
                });
    return r;
  });
}

BackupCreated api_create_backup(const ApiClient& client, const std::string& token,
                                const std::string& filename, std::int64_t size,
                                const std::string& sha256) {
  Json body = Json::object();
  body["filename"] = filename;
  body["size"] = size;
  body["sha256"] = sha256;
  // Only announces the file's name, size and hash; the content itself travels separately, by the
  // upload ticket in the reply.
  return read_backup_created(client.post_json("/backups", body, token));
}

BackupList api_list_backups(const ApiClient& client, const std::string& token) {
  return read_backup_list(client.get_json("/backups", token));
}

DownloadTicket api_download_url(const ApiClient& client, const std::string& token,
                                const std::string& id) {
  // The id is encoded before "/download-url" follows it, so a "/" or "?" inside it cannot change
  // which path is asked for.
  return read_download_ticket(
      client.get_json("/backups/" + percent_encode_query(id) + "/download-url", token));
}

}  // namespace kv::qor
