#pragma once
// The one routed-store fixture: a real store opened as the commands' Db, a
// router with the command areas under test bound, and a recording app
// handle. Commands run as the page calls them, and each call waits for its
// one reply. A test fixture derives from it beside ::testing::Test, or holds
// one, and opens its store once its own time zone, clock and environment are
// in place.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "src/core/json.hpp"
#include "src/db/db.hpp"
#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

using Binder = void (*)(Router&);

class RoutedStore {
 public:
  explicit RoutedStore(std::initializer_list<Binder> binders);
  RoutedStore(const RoutedStore&) = delete;
  RoutedStore& operator=(const RoutedStore&) = delete;

  // Opens `file` (created and brought to the newest schema when new) as the
  // store the commands reach.
  void open_store(const std::filesystem::path& file);
  // Or lets them reach a store the test already holds; it must outlive this.
  void use_store(db::Db& db);
  db::Db& db();
  // Lets the Qor commands reach a bridge the test holds; it must outlive this.
  void use_bridge(qor::QorBridge& bridge);

  // With `parts`, a long list answer may go there in parts, as to the page.
  Reply call(const std::string& name, Json args = Json::object(), ListSink* parts = nullptr);
  // The reply value of a call that must succeed.
  Json ok(const std::string& name, Json args = Json::object());
  // The error text of a call that must fail.
  std::string error(const std::string& name, Json args = Json::object());

  FakeApp app;

 private:
  ManagedState state_;
  WorkerPool pool_{1};
  Router router_{state_, pool_};
  std::unique_ptr<db::Db> owned_;
};

}  // namespace kv::test
