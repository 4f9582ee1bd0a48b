#pragma once
// Binds the Qor commands of the account's services: qor_list_devices,
// qor_revoke_device, qor_get_ai_quota, qor_confirm_signin, the page's
// answer to a sign-in handed over from the web site, and
// qor_take_signin_outcome, the outcome of one the page did not hear. The
// router runs them on the worker pool.
namespace kv {
class Router;

void bind_qor_service_commands(Router& router);

}  // namespace kv
