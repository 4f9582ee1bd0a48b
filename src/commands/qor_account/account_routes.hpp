#pragma once
// Binds the account commands of the Qor edition: qor_status,
// qor_open_website, qor_register, qor_verify, qor_login, qor_unlock and
// qor_logout. The router runs them on the worker pool.
namespace kv {
class Router;

void bind_qor_account_commands(Router& router);

}  // namespace kv
