#pragma once
// Gives every command of the page its body. Each command area contributes
// one binder; this is the single place that calls them all.
namespace kv {
class Router;

void bind_all_commands(Router& router);

}  // namespace kv
