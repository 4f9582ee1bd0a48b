#pragma once
// A file system that fails where a test tells it to, on top of the real one:
// a disk that fills up part way through the writes (ENOSPC) or goes bad
// (EIO, on a write or on the fsync that reports it), and a system
// that refuses to put a new file in place (rename, and link, the key file's
// way in). Installed for the lifetime of a ScopedFileEnv.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <vector>

#include "src/core/file_env.hpp"

namespace kv::test {

class FaultyFileEnv : public files::FileEnv {
 public:
  // Lets `bytes` more bytes through in all: the write that reaches the mark
  // writes what still fits, and every write after it fails with ENOSPC.
  void fill_disk_after(size_t bytes);
  // The same with EIO: a disk that goes bad part way through the writes.
  void break_disk_after(size_t bytes);
  // Every fsync fails with EIO, as a write the disk could not make is
  // reported when the file is brought to it.
  void fail_syncs();
  // Every rename and link fails with `error`.
  void refuse_renames(int error = EIO);

  ssize_t write(int fd, const void* data, size_t size) override;
  int fsync(int fd) override;
  int rename(const char* from, const char* to) override;
  int link(const char* from, const char* to) override;

 private:
  std::atomic<bool> disk_limited_{false};
  std::atomic<size_t> room_{0};
  std::atomic<int> write_error_{ENOSPC};
  std::atomic<bool> syncs_fail_{false};
  std::atomic<int> rename_error_{0};
};

// One way the disk fails, for a table of cases: `arrange` sets it up on an
// env, and the writer reports `code`.
struct DiskFault {
  const char* name;
  std::function<void(FaultyFileEnv&)> arrange;
  int code;
};

// A disk that fills up once `room` more bytes are written (ENOSPC), and one
// that goes bad there (EIO).
std::vector<DiskFault> write_faults(size_t room);
// The same, and a disk whose every fsync fails (EIO).
std::vector<DiskFault> disk_faults(size_t room);
// Every rename and link refused (EIO).
DiskFault refused_rename();

class ScopedFileEnv {
 public:
  explicit ScopedFileEnv(files::FileEnv& env) : saved_(files::install_file_env(&env)) {}
  ~ScopedFileEnv() { files::install_file_env(saved_); }
  ScopedFileEnv(const ScopedFileEnv&) = delete;
  ScopedFileEnv& operator=(const ScopedFileEnv&) = delete;

 private:
  files::FileEnv* saved_;
};

}  // namespace kv::test
