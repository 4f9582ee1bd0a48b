/*
 * Fixes the result type and column 0 for the common reads built on the templates. Results are
 * returned as values, since the statement behind a Row is reset when the template returns.
 */
#include "src/db/row_ops.hpp"

namespace kv::db {

std::string query_row_str_arg(Connection& conn, const std::string& sql, const std::string& arg) {
  return query_one<std::string>(conn, sql, {arg}, [](const Row& r) { return r.text(0); });
}

std::int64_t query_row_no_args(Connection& conn, const std::string& sql) {
  return query_one<std::int64_t>(conn, sql, {}, [](const Row& r) { return r.integer(0); });
}

// The argument is bound as text; only the result is an integer.
std::int64_t query_row_int_arg(Connection& conn, const std::string& sql, const std::string& arg) {
  return query_one<std::int64_t>(conn, sql, {arg}, [](const Row& r) { return r.integer(0); });
}

std::vector<std::string> collect_text_rows(Connection& conn, const std::string& sql,
                                           const Params& params) {
  return collect_rows<std::string>(conn, sql, params, [](const Row& r) { return r.text(0); });
}

// Reads no column and steps once, so further matches cost nothing.
bool row_exists(Connection& conn, const std::string& sql, const Params& params) {
  Statement stmt = conn.prepare(sql);
  stmt.bind(params);
  return stmt.step();
}

}  // namespace kv::db
