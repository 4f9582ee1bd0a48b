#pragma once
// How the web view paints: on the graphics card when the machine has one
// WebKit can reach, with the processor's own painting threads when it has
// none.
#include <string>

namespace kv::shell {

// True when `dri_folder` (normally /dev/dri) holds no render node this
// process may open: WebKit's GL then runs in software (Mesa's llvmpipe).
bool gl_runs_in_software(const std::string& dri_folder);

// Picks the web view's painting before any thread or web process starts:
// WebKit reads its environment once per process, and its web processes
// inherit ours. A choice already made in the environment is kept.
void choose_web_painting();

}  // namespace kv::shell
