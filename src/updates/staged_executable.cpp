/*
 * Writes a replacement executable under a temporary name and swaps it in by rename. The
 * constructor creates the file, write() fills it, and commit() has to come after the last write. A
 * files::FileError caught along the way leaves as an UpdateError through failed(), which joins the
 * step that broke to the system's words for the error code.
 */
#include "src/updates/staged_executable.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "src/updates/update_error.hpp"

namespace kv::updates {
namespace {

[[noreturn]] void failed(int code, const std::string& what) {
  const bool refused = code == EACCES || code == EPERM || code == EROFS;
  throw UpdateError(refused ? "updater.not_writable" : "updater.install_failed",
                    what + ": " + std::strerror(code));
}

// ".{name}.update-" and six letters or digits.
files::StagedFile stage_beside(const std::filesystem::path& target) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  try {
    return files::StagedFile::create(target.parent_path(), [&] {
      std::string name = "." + target.filename().string() + ".update-";
      // sizeof counts the terminating NUL, so one is taken off: the index runs from 0 to 61.
      for (int i = 0; i < 6; ++i) name += kLetters[rd() % (sizeof kLetters - 1)];
      return name;
    }, 0600);
  } catch (const files::FileError& e) {
    failed(e.code(), "cannot create a file in " + target.parent_path().string());
  }
}

}  // namespace

// target_ must stay declared before file_, because stage_beside() reads it during initialisation.
StagedExecutable::StagedExecutable(std::filesystem::path target)
    : target_(std::move(target)), file_(stage_beside(target_)) {}

void StagedExecutable::write(std::string_view bytes) {
  try {
    file_.write(bytes);
  } catch (const files::FileError& e) {
    failed(e.code(), "cannot write " + path().string());
  }
}

void StagedExecutable::commit() {
  try {
    file_.set_mode(0755);
  } catch (const files::FileError& e) {
    failed(e.code(), "cannot make " + path().string() + " executable");
  }
  try {
    // The contents reach the disk before the name changes, or a crash could leave the target
    // incomplete.
    file_.sync();
  } catch (const files::FileError& e) {
    failed(e.code(), "cannot write " + path().string() + " to the disk");
  }
  try {
    file_.rename_over(target_);
  } catch (const files::FileError& e) {
    failed(e.code(), "cannot put " + path().string() + " in place of " + target_.string());
  }
}

}  // namespace kv::updates
