/*
 * Forwards file calls to the operating system by default; file_env looks up the installed object
 * anew on each call.
 */
#include "src/core/file_env.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace kv::files {
namespace {

FileEnv& system_env() {
  static FileEnv env;
  return env;
}

// Null stands for the system's own env. It is atomic, so an exchange on one thread and a lookup on
// another do not race.
std::atomic<FileEnv*> g_installed{nullptr};

}  // namespace

int FileEnv::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileEnv::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileEnv::fsync(int fd) { return ::fsync(fd); }
int FileEnv::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileEnv::link(const char* from, const char* to) { return ::link(from, to); }
int FileEnv::unlink(const char* path) { return ::unlink(path); }

FileEnv& file_env() {
  FileEnv* env = g_installed.load();
  return env ? *env : system_env();
}

FileEnv* install_file_env(FileEnv* env) { return g_installed.exchange(env); }

}  // namespace kv::files
