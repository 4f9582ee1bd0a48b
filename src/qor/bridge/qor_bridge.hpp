#pragma once
// The Qor edition's entry in the managed state: the application handle, the
// engine and the host callbacks. Set up once, before the first command can
// reach it, and never replaced.
#include <memory>

#include "src/qor/bridge/host_callbacks.hpp"
#include "src/qor/bridge/pending_signin.hpp"
#include "src/qor/bridge/unheard_signin_outcome.hpp"
#include "src/qor/engine/engine.hpp"
#include "src/router/app_handle.hpp"

namespace kv::qor {

class QorBridge {
 public:
  QorBridge(AppHandle& app, std::unique_ptr<QorEngine> engine, HostCallbacks host)
      : app_(app), engine_(std::move(engine)), host_(std::move(host)) {}
  QorBridge(const QorBridge&) = delete;
  QorBridge& operator=(const QorBridge&) = delete;

  AppHandle& app() const { return app_; }
  QorEngine& engine() const { return *engine_; }
  const HostCallbacks& host() const { return host_; }
  PendingSignIn& pending_signin() const { return pending_signin_; }
  UnheardSignInOutcome& unheard_signin() const { return unheard_signin_; }

 private:
  AppHandle& app_;
  std::unique_ptr<QorEngine> engine_;
  HostCallbacks host_;
  mutable PendingSignIn pending_signin_;
  mutable UnheardSignInOutcome unheard_signin_;
};

}  // namespace kv::qor
