/*
 * Connects the account command names to the functions behind them: each handler takes the engine
 * or the app from the bridge, unpacks its arguments and returns Json. Handlers whose function
 * returns nothing answer null, and none catches an exception, so a failure leaves the handler as
 * the exception that was thrown. Nothing is kept here between calls.
 */
#include "src/commands/qor_account/account_routes.hpp"

#include "src/commands/qor_account/login_command.hpp"
#include "src/commands/qor_account/logout_command.hpp"
#include "src/commands/qor_account/register_commands.hpp"
#include "src/commands/qor_account/status_commands.hpp"
#include "src/commands/qor_account/unlock_command.hpp"
#include "src/qor/bridge/deep_link_signin.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/router/router.hpp"

namespace kv {

// The bridge is looked up first, then the arguments in their order, each
// into a variable of its own: the first that is missing or mistyped is the
// one the reply names.
void bind_qor_account_commands(Router& router) {
  router.bind("qor_status", [](CommandArgs& a) -> Json {
    const qor::QorBridge& bridge = a.bridge();
    // The engine's status carries no member for a sign-in still pending, so that is read from the
    // bridge and joined to the finished reply here.
    return qor::with_pending_signin(qor::qor_status(bridge.engine()), bridge.pending_signin());
  });
  router.bind("qor_open_website", [](CommandArgs& a) -> Json {
    qor::qor_open_website(a.bridge().app());
    return nullptr;
  });
  router.bind("qor_register", [](CommandArgs& a) -> Json {
    qor::QorEngine& engine = a.bridge().engine();
    // As arguments of a single call these three reads would have no fixed order in C++; separate
    // statements give them one.
    const std::string email = a.text("email");
    const std::string password = a.text("password");
    const bool e2e = a.boolean("e2e");
    return qor::qor_register(engine, email, password, e2e);
  });
  router.bind("qor_verify", [](CommandArgs& a) -> Json {
    qor::QorEngine& engine = a.bridge().engine();
    const std::string email = a.text("email");
    const std::string code = a.text("code");
    qor::qor_verify(engine, email, code);
    return nullptr;
  });
  router.bind("qor_login", [](CommandArgs& a) -> Json {
    qor::QorEngine& engine = a.bridge().engine();
    const std::string email = a.text("email");
    const std::string password = a.text("password");
    qor::qor_login(engine, email, password);
    return nullptr;
  });
  router.bind("qor_unlock", [](CommandArgs& a) -> Json {
    qor::QorEngine& engine = a.bridge().engine();
    // One argument needs no variable, because the engine was already looked up in the statement
    // before.
    qor::qor_unlock(engine, a.text("password"));
    return nullptr;
  });
  router.bind("qor_logout", [](CommandArgs& a) -> Json {
    qor::qor_logout(a.bridge().engine());
    return nullptr;
  });
}

}  // namespace kv
