#include "platform/linux/web_painting.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kv::shell {

bool gl_runs_in_software(const std::string& dri_folder) {
  DIR* folder = ::opendir(dri_folder.c_str());
  if (!folder) return true;
  bool reachable = false;
  while (dirent* entry = ::readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string node = dri_folder + "/" + entry->d_name;
    if (::access(node.c_str(), R_OK | W_OK) == 0) {
      reachable = true;
      break;
    }
  }
  ::closedir(folder);
  return !reachable;
}

void choose_web_painting() {
  // Without a graphics card WebKit would still paint through GL, which Mesa
  // then emulates on the processor: scrolling the Tasks list took 20-24 ms a
  // frame that way, against 17 ms (the display's own rate) when WebKit's
  // painting threads draw the tiles directly, and the web process kept about
  // 45 MiB less. Compositing stays on either way.
  if (gl_runs_in_software("/dev/dri")) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/0);
}

}  // namespace kv::shell
