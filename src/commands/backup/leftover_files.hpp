#pragma once
// What an import or an export killed part way leaves in the data folder,
// finished or removed by a pass that runs at start-up and before each
// import. Only names the program itself gives are touched: staging folders
// ".import-staging-{hex}" and the temporary files of files::replace_file,
// each a real folder or file (never a link) that no running copy holds
// locked.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "src/db/connection.hpp"

namespace kv {

struct LeftoverReport {
  std::uint64_t logs_restored = 0;       // staged files moved into place
  std::uint64_t logs_dropped = 0;        // staged files the database does not vouch for
  std::uint64_t folders_removed = 0;     // staging folders finished and removed
  std::uint64_t temp_files_removed = 0;  // stale temporary files of an export
  std::vector<std::string> problems;     // one line each, for the error log
};

// For each staging folder: a staged file is moved over its log when the
// manifest names it and the database holds its row with the rebuilt path and
// the very time the import wrote, which only a committed import leaves (a
// review written since has a later time and keeps its file). Other staged
// files are dropped, and so is a folder without a manifest: that import
// never reached its commit. A folder whose committed file could not be moved
// stays, to be tried again. Never throws; the caller holds the Db lock.
void finish_interrupted_imports(db::Connection& conn, const std::filesystem::path& data_dir,
                                LeftoverReport& report);

// Removes the stale temporary files files::replace_file leaves directly in
// the data folder (an export saved there and killed while writing). An
// export saved elsewhere leaves its file beside the chosen destination,
// which this program does not search. Never throws.
void remove_stale_temp_files(const std::filesystem::path& data_dir, LeftoverReport& report);

// Both passes, for the setup sequence.
LeftoverReport tidy_data_folder(db::Connection& conn, const std::filesystem::path& data_dir);

}  // namespace kv
