#pragma once
// The only reader and writer of the `ai_personalization` table, the
// backup's part included. Each runs on the connection its caller has locked and
// keys the row by the account's e-mail. Database failures throw
// db::SqliteError (its text is the database's own); a refused record throws
// AiPersonalizationError.
#include <optional>
#include <string>
#include <vector>

#include "src/db/connection.hpp"
#include "src/records/ai_personalization.hpp"
#include "src/records/table_rows.hpp"

namespace kv {

// The row exactly as stored (an imported row is not tidied on the way out);
// absent when the account has none.
std::optional<AiPersonalizationData> get_ai_personalization(db::Connection& conn,
                                                            const std::string& email);

// Normalises (normalize_ai_personalization), then inserts or replaces the
// account's row.
void upsert_ai_personalization(db::Connection& conn, const std::string& email,
                               const AiPersonalizationData& data);

// The backup's part: every row as stored, one archived row written over the
// account's row as it is (no normalising), and clearing the table.
std::vector<AiPersonalizationRow> read_ai_personalization_rows(db::Connection& conn);
void import_ai_personalization_row(db::Connection& conn, const AiPersonalizationRow& row);
void clear_ai_personalization_rows(db::Connection& conn);

}  // namespace kv
