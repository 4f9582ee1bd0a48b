#pragma once
// The few system calls that put a file in place, behind one object in the
// manner of LevelDB's Env: the program runs on the system's own, and a test
// installs one that fails where it is told to (a disk that fills up part
// way, a rename the system refuses) to see that nothing half-written is ever
// left in place. Each call behaves as the system call of its name: -1 with
// errno set reports a failure.
#include <sys/types.h>

#include <cstddef>

namespace kv::files {

class FileEnv {
 public:
  virtual ~FileEnv() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int link(const char* from, const char* to);
  virtual int unlink(const char* path);
};

// The installed env: the system's own unless a test installed another.
FileEnv& file_env();

// Installs `env`, which must outlive its use, and returns the one it
// replaces; nullptr puts the system's own back.
FileEnv* install_file_env(FileEnv* env);

}  // namespace kv::files
