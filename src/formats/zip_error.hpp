#pragma once
// The failure of the ZIP reader and writer. what() is the detail alone; the
// caller puts it into its own message (the backup commands' "打包/解包失败"
// or "文件读写失败").
#include <stdexcept>
#include <string>

namespace kv {

class ZipError : public std::runtime_error {
 public:
  enum class Kind {
    Archive,  // not a readable archive, a size limit passed, or the writer failed
    Io,       // the file or an entry's data could not be read: damaged, cut or a bad checksum
  };
  ZipError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace kv
