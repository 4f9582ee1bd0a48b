#pragma once
// A file system that cannot make a file without a name (O_TMPFILE), as some
// network and older file systems cannot: a private file then takes its
// fallback name. Install it with a ScopedFileEnv.
#include <fcntl.h>

#include <cerrno>

#include "src/core/file_env.hpp"

namespace kv::test {

class NoUnnamedFilesEnv : public files::FileEnv {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return FileEnv::open(path, flags, mode);
  }
};

}  // namespace kv::test
