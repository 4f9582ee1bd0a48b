#pragma once
// Files read whole, files replaced whole, and the one owner of a file
// descriptor. Every file the program opens by path is opened here, through
// file_env(), so a fault test reaches each writer. Every file the program
// replaces (export archive, review logs, settings files of the desktop) goes
// through replace_file or a StagedFile, so a crash or a full disk leaves
// either the old file or the new one, never half of one.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::files {

// Owns one descriptor and closes it on every path out.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up, for a library that closes it itself.
  int release();

 private:
  int fd_ = -1;
};

// A file operation the system refused. what() is only the system's text for
// the error number ("Not a regular file" for kNotRegularFile), so each
// caller words the message its own way; path() is the file it concerned.
class FileError : public std::runtime_error {
 public:
  FileError(int code, std::filesystem::path path);
  int code() const { return code_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int code_;
  std::filesystem::path path_;
};

// Writes all of `bytes` to `fd`, going on after a short or an interrupted
// write. Throws FileError naming `path`.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path);

// Brings what was written to `fd` to the disk (fsync). Throws FileError
// naming `path`.
void sync(int fd, const std::filesystem::path& path);

// Creates the file at `path` for reading and writing, with `mode` less the
// umask. Never over a file that is there, nor through a link (O_EXCL), so
// the file is this caller's own. Throws FileError.
Fd create_new_file(const std::filesystem::path& path, mode_t mode);

// Creates `path` as create_new_file does, writes `bytes` and brings them to
// the disk. A failure removes the file again. Throws FileError.
void write_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0666);

// Renames `from` over `to`, which must lie on the same file system (EXDEV
// otherwise). Throws FileError naming `to`.
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Syncs the folder at `path`, so a rename or a link into it lasts. A folder
// that cannot be opened or synced is let be: the change itself is made.
void sync_folder(const std::filesystem::path& path);

// Replaces `target` with `bytes`: the bytes go to a new file in the same
// folder, reach the disk (fsync), and are renamed over the target, and the
// folder is synced so the rename lasts too. Its system calls go through
// file_env() (src/core/file_env.hpp), where a test can make them fail. A link keeps its place: the file
// it points to is the one replaced. A replaced file keeps its mode; a new one
// gets 0666 less the umask. The new file is named
// ".{target's name}.{8 hex digits}.tmp" and locked (flock) while it is
// written, so a start-up pass can tell a stale one from one in use. The
// folder must exist. Throws FileError.
void replace_file(const std::filesystem::path& target, std::string_view bytes);

// Whether `name` is one replace_file gives its temporary file.
bool is_replace_temp_name(std::string_view name);

// Reads of a file by path. Each one opens the file here, through
// file_env(), and only when it names a regular file (a link to one counts):
// a named pipe or a device is never waited on, for the open does not block
// and the file's kind is taken from the open descriptor, so it cannot change
// between the check and the read.

// The code of a FileError for a path that names something other than a
// regular file or a folder: no system error number says that.
inline constexpr int kNotRegularFile = -1;

// How a file is opened for reading.
struct ReadOpen {
  // A link in the last place of the path is refused (ELOOP) instead of
  // followed.
  bool follow_link = true;
};

// A read-only descriptor of the regular file at `path`. Throws FileError:
// the open's own error, EISDIR for a folder, kNotRegularFile for the rest.
Fd open_for_reading(const std::filesystem::path& path, ReadOpen how = {});

// A read-only descriptor of the folder at `path`, to lock it (flock) or to
// sync it. Throws FileError: the open's own error, ENOTDIR for anything but a
// folder.
Fd open_folder(const std::filesystem::path& path, ReadOpen how = {});

// open_for_reading without the throw: an empty Fd, with `error` set to the
// failure's text.
Fd open_regular_file(const std::filesystem::path& path, std::string& error);

// The rest of what `fd` holds. Throws FileError (with an empty path).
std::string read_all(int fd);

// The whole content of the regular file at `path`. A file of more than
// `limit` bytes is refused with EFBIG before anything of it is read (and a
// file that grows past it meanwhile, once it does), so its size costs
// nothing. Throws FileError.
std::string read_file(const std::filesystem::path& path, size_t limit = SIZE_MAX);


// A new file for data that must not outlive its use (a backup opened for a
// restore), readable and writable by this user only. Where the folder's file
// system can make one, the file never has a name (O_TMPFILE): not even a
// kill leaves it behind. Elsewhere it is created as `dir / fallback_name`
// (O_EXCL: never over a file that is there, nor through a link), locked
// (flock) while it lives so a start-up pass can tell a file a killed process
// left from one in use, and removed when the object goes. Its opens, writes
// and removal go through file_env().
class PrivateFile {
 public:
  // Throws FileError.
  static PrivateFile create(const std::filesystem::path& dir, const std::string& fallback_name);

  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&&) = delete;
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile();

  int fd() const { return fd_.get(); }
  // Whether the file has a name in its folder (the fallback).
  bool named() const { return named_; }
  // A path that opens this very file while the object lives: its name, or
  // for a file without one the descriptor's entry in /proc/self/fd.
  const std::filesystem::path& path() const { return path_; }

  // Appends `bytes`. Throws FileError.
  void write(std::string_view bytes);
  // Everything written so far. Throws FileError.
  std::string read_whole() const;

 private:
  PrivateFile(Fd fd, std::filesystem::path path, bool named);

  Fd fd_;
  std::filesystem::path path_;
  bool named_;
};

// A file written under a temporary name in the folder of the file it will
// become, then put in place whole (rename_over, link_as): a crash or a full
// disk part way leaves the target as it was. It is locked (flock) while it
// lives, so a start-up pass can tell a stale one from one in use, and
// removed when the object goes unless it was put in place. Its system calls
// go through file_env().
class StagedFile {
 public:
  // Creates the file in `dir` under the name `next_name` gives, asking it
  // again while a name is taken, with `mode` less the umask. Throws
  // FileError naming the file it tried.
  static StagedFile create(const std::filesystem::path& dir,
                           const std::function<std::string()>& next_name, mode_t mode);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Open for reading and writing until sync().
  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  // Each throws FileError naming path().
  void write(std::string_view bytes);
  void set_mode(mode_t mode);
  // Brings the file to the disk and closes it: nothing more is written.
  void sync();

  // After sync(): renames the file over `target` and syncs the folder.
  // Throws FileError naming `target`.
  void rename_over(const std::filesystem::path& target);
  // After sync(): links the file in as `target`, unless something is there
  // already (false), and removes the temporary name either way. Throws
  // FileError naming `target`.
  bool link_as(const std::filesystem::path& target);

 private:
  StagedFile(Fd fd, std::filesystem::path path);

  Fd fd_;
  std::filesystem::path path_;
  bool placed_ = false;
};

}  // namespace kv::files
