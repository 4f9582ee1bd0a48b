/*
 * Each override checks whether its fault is armed. If so it sets errno and returns -1 as the
 * system call would; otherwise it passes the call to the real FileEnv. The write budget is shared
 * by all descriptors, and the fault tables pair each arrangement with the errno it leads to.
 */
#include "tests/support/faulty_file_env.hpp"

#include <cerrno>

namespace kv::test {

void FaultyFileEnv::fill_disk_after(size_t bytes) {
  // The room is stored before the flag, so a writer on another thread that sees the limit also
  // sees its size.
  room_ = bytes;
  disk_limited_ = true;
}

void FaultyFileEnv::break_disk_after(size_t bytes) {
  write_error_ = EIO;
  fill_disk_after(bytes);
}

void FaultyFileEnv::fail_syncs() { syncs_fail_ = true; }

void FaultyFileEnv::refuse_renames(int error) { rename_error_ = error; }

ssize_t FaultyFileEnv::write(int fd, const void* data, size_t size) {
  if (!disk_limited_) return FileEnv::write(fd, data, size);
  size_t room = room_;
  if (room == 0 && size > 0) {
    errno = write_error_;
    return -1;
  }
  // With 10 bytes of room, a write of 16 puts down 10 and returns that short count; the caller's
  // next write then fails.
  ssize_t written = FileEnv::write(fd, data, size < room ? size : room);
  if (written > 0) room_ -= static_cast<size_t>(written);
  return written;
}

int FaultyFileEnv::fsync(int fd) {
  if (syncs_fail_) {
    errno = EIO;
    return -1;
  }
  return FileEnv::fsync(fd);
}

int FaultyFileEnv::rename(const char* from, const char* to) {
  if (int error = rename_error_) {
    errno = error;
    return -1;
  }
  return FileEnv::rename(from, to);
}

int FaultyFileEnv::link(const char* from, const char* to) {
  if (int error = rename_error_) {
    errno = error;
    return -1;
  }
  return FileEnv::link(from, to);
}

std::vector<DiskFault> write_faults(size_t room) {
  // The lambdas hold room by value because they run after this function has returned.
  return {{"full disk", [room](FaultyFileEnv& env) { env.fill_disk_after(room); }, ENOSPC},
          {"bad disk", [room](FaultyFileEnv& env) { env.break_disk_after(room); }, EIO}};
}

std::vector<DiskFault> disk_faults(size_t room) {
  std::vector<DiskFault> faults = write_faults(room);
  faults.push_back({"failed sync", [](FaultyFileEnv& env) { env.fail_syncs(); }, EIO});
  return faults;
}

DiskFault refused_rename() {
  return {"rename refused", [](FaultyFileEnv& env) { env.refuse_renames(EIO); }, EIO};
}

}  // namespace kv::test
