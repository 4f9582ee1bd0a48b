#pragma once
// A shared library opened while the program runs instead of linked at start,
// for the heavy ones only a few commands need. It stays open for the rest of
// the run: the libraries opened this way keep global state that cannot be
// torn down safely.
#include <stdexcept>

namespace kv {

class RuntimeLibrary {
 public:
  // Throws std::runtime_error with the loader's reason when it cannot open.
  explicit RuntimeLibrary(const char* soname);

  // Points `slot` at the function `name`, whose type the library's own
  // header gives. Throws std::runtime_error when the library lacks it.
  template <typename Function>
  void bind(const char* name, Function& slot) const {
    slot = reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;
  void* handle_;
};

}  // namespace kv
