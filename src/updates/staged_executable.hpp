#pragma once
// The new executable while it arrives: a hidden file in the folder of the
// one it will replace, so that putting it in place is one rename on the same
// file system, and a crash or a refused package leaves the old executable as
// it was. Unless committed, the file is removed when this object goes.
#include <filesystem>
#include <string_view>

#include "src/core/files.hpp"

namespace kv::updates {

class StagedExecutable {
 public:
  // Creates the file beside `target`. Throws UpdateError:
  // "updater.not_writable" when the folder refuses a new file,
  // "updater.install_failed" for any other failure.
  explicit StagedExecutable(std::filesystem::path target);

  void write(std::string_view bytes);
  // The open file, for reading back what was written.
  int fd() const { return file_.fd(); }
  const std::filesystem::path& path() const { return file_.path(); }

  // Makes the file executable (0755), brings it to the disk and renames it
  // over the target; the folder is synced so the rename lasts too.
  void commit();

 private:
  std::filesystem::path target_;
  files::StagedFile file_;
};

}  // namespace kv::updates
