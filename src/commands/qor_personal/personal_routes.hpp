#pragma once
// Binds the personal commands of the Qor edition: profile and server
// address, soul notes, the official-AI switch, AI personalization and the
// work schedule. The router runs them on the worker pool.
namespace kv {
class Router;

void bind_qor_personal_commands(Router& router);

}  // namespace kv
