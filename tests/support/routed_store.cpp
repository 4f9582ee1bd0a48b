/*
 * Turns the router's callback replies into plain return values. call() dispatches a command and
 * blocks until its reply arrives, and ok() and error() add the check on its kind. The router holds
 * the shared state, so commands may be bound before a store is set there.
 */
#include "tests/support/routed_store.hpp"

#include <future>

namespace kv::test {

RoutedStore::RoutedStore(std::initializer_list<Binder> binders) {
  for (Binder bind : binders) bind(router_);
}

void RoutedStore::open_store(const std::filesystem::path& file) {
  owned_ = std::make_unique<db::Db>(open_test_db(file));
  use_store(*owned_);
}

void RoutedStore::use_store(db::Db& db) { state_.db = &db; }

void RoutedStore::use_bridge(qor::QorBridge& bridge) { state_.bridge = &bridge; }

db::Db& RoutedStore::db() {
  db::Db* db = state_.db.load();
  if (!db) throw std::logic_error("the routed store has no store yet");
  return *db;
}

Reply RoutedStore::call(const std::string& name, Json args, ListSink* parts) {
  std::promise<Reply> reply;
  // The callback refers to the local promise, which stays alive because this function waits for
  // the reply.
  Call c{name, std::move(args), &app, [&](Reply r) { reply.set_value(std::move(r)); }, parts};
  if (!router_.dispatch_command(c)) {
    ADD_FAILURE() << name << " is no command of the table";
    // Returns at once, since nothing would ever fulfil the promise.
    return Reply::none();
  }
  return reply.get_future().get();
}

Json RoutedStore::ok(const std::string& name, Json args) {
  Reply r = call(name, std::move(args));
  // EXPECT lets the test go on after a failure, so the caller may get the value of a failed reply.
  EXPECT_EQ(r.kind, Reply::Kind::Value) << name << ": " << r.error;
  // A body that writes its value as text is read back as the page reads it.
  if (!r.value_text.empty()) return parse_json(r.value_text);
  return r.value;
}

std::string RoutedStore::error(const std::string& name, Json args) {
  Reply r = call(name, std::move(args));
  EXPECT_EQ(r.kind, Reply::Kind::Error) << name << " replied " << r.value.dump();
  return r.error;
}

}  // namespace kv::test
