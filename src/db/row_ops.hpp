#pragma once
// Small query operations used on the locked connection. Parameters bind by
// position (?1, ?2, ...); single-row reads look at the first row only and fail
// with NoRowsError when there is none.
#include <functional>
#include <optional>

#include "src/db/connection.hpp"

namespace kv::db {

std::string query_row_str_arg(Connection& conn, const std::string& sql, const std::string& arg);
std::int64_t query_row_no_args(Connection& conn, const std::string& sql);
std::int64_t query_row_int_arg(Connection& conn, const std::string& sql, const std::string& arg);

// The first row mapped by `map`; NoRowsError when there is none.
template <typename T>
T query_one(Connection& conn, const std::string& sql, const Params& params,
            const std::function<T(const Row&)>& map) {
  Statement stmt = conn.prepare(sql);
  stmt.bind(params);
  if (!stmt.step()) throw NoRowsError();
  return map(stmt.row());
}

// Like query_one, but no row gives an absent value.
template <typename T>
std::optional<T> query_optional(Connection& conn, const std::string& sql, const Params& params,
                                const std::function<T(const Row&)>& map) {
  Statement stmt = conn.prepare(sql);
  stmt.bind(params);
  if (!stmt.step()) return std::nullopt;
  return map(stmt.row());
}

// Every row mapped in order; the first failing row fails the whole read.
template <typename T>
std::vector<T> collect_rows(Connection& conn, const std::string& sql, const Params& params,
                            const std::function<T(const Row&)>& map) {
  Statement stmt = conn.prepare(sql);
  stmt.bind(params);
  std::vector<T> out;
  while (stmt.step()) out.push_back(map(stmt.row()));
  return out;
}

std::vector<std::string> collect_text_rows(Connection& conn, const std::string& sql,
                                           const Params& params = {});

// Whether the query gives at least one row.
bool row_exists(Connection& conn, const std::string& sql, const Params& params);

}  // namespace kv::db
