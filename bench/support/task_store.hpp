#pragma once
// A store of years of work, written before the program's first start with
// the program's own migrations: 30 projects (three archived), 92 % of the
// tasks done over three years and the rest open in recent weeks, two in
// five with a note, much as the end-to-end large-store case writes it.
#include <filesystem>

namespace kv::bench {

// Writes `tasks` tasks into a new store file at `file`.
void seed_task_store(const std::filesystem::path& file, int tasks);

// The statement list_tasks runs, for timing it bare beside the command.
extern const char kListTasksSql[];

}  // namespace kv::bench
