/*
 * Drives the router with small command bodies and checks the replies. A call carries a name, JSON
 * arguments, an app and a reply callback; dispatch_command refuses an unknown name by returning
 * false, and otherwise runs the body on the app lane or the pool and hands its result or error to
 * the callback. The fixture binds the bodies and waits for replies, while one test replaces both
 * lanes to see where each call goes. Further tests cover stray exceptions, fatal stops and record
 * arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "src/records/command_inputs.hpp"
#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

struct RouterTest : ::testing::Test {
  // The router is built from the state and the pool, so both must stand before it.
  ManagedState state;
  WorkerPool pool{2};
  Router router{state, pool};
  test::FakeApp app;
  test::TempDir dir;
  // Declared after the folder it is opened in, so the store is closed before the folder is
  // removed.
  db::Db store{test::open_test_db(dir.path() / "done.db")};

  // Except for delete_task, the bodies return what they read, so a reply shows how the arguments
  // were understood.
  RouterTest() {
    state.db = &store;
    router.bind("list_tasks", [](CommandArgs& a) {
      // Called for its check alone: without a store in the state it ends the command with an
      // error.
      a.db();
      auto project = a.optional_text("projectId");
      return Json(project ? *project : "none");
    });
    router.bind("toggle_task_done", [](CommandArgs& a) {
      a.app();
      a.db();
      auto id = a.text("id");
      bool done = a.boolean("done");
      return Json::array({id, done});
    });
    router.bind("get_analysis", [](CommandArgs& a) {
      a.db();
      return Json(a.period("period"));
    });
    // The return type is spelled out because no statement returns a value. The store's lock is
    // held at the stop, which is what leaves the store poisoned.
    router.bind("delete_task", [](CommandArgs& a) -> Json {
      auto lock = a.db().lock();
      fatal_stop("just toggled");
    });
    router.bind("qor_unlock", [](CommandArgs& a) {
      a.bridge();
      return Json(a.text("password"));
    });
  }

  // Dispatches and waits for the one reply (Qor replies come from the pool).
  std::optional<Reply> call(const std::string& name, Json args = Json::object()) {
    // The callback refers to this local promise, which is sound because get() below does not
    // return before the reply is set. A second reply would make set_value throw.
    std::promise<Reply> reply;
    Call c{name, std::move(args), &app, [&](Reply r) { reply.set_value(std::move(r)); }};
    // No callback follows a refused name, so waiting for one would hang the test.
    if (!router.dispatch_command(c)) return std::nullopt;
    return reply.get_future().get();
  }
};

TEST_F(RouterTest, NamesMatchExactly) {
  for (const char* name : {"List_tasks", "list_tasks ", "list-tasks", "", "qor_status_"})
    EXPECT_EQ(call(name), std::nullopt) << name;
  // The total of both tables: adding or removing a command means changing this number.
  EXPECT_EQ(kAppCommands.size() + kQorCommands.size(), 75u);
}

TEST_F(RouterTest, ArgumentsAreReadByKindAndFailuresNameKeyAndCommand) {
  // A success compares the whole dumped JSON, which is why expected texts carry their own quotes;
  // a failure only searches for a piece of the message.
  struct Case {
    const char* command;
    const char* args;
    bool ok;
    const char* expect;  // the value, or a piece of the error text
  } cases[] = {
      {"list_tasks", R"({})", true, R"("none")"},
      {"list_tasks", R"({"projectId":null})", true, R"("none")"},
      {"list_tasks", R"({"projectId":"p"})", true, R"("p")"},
      {"list_tasks", R"({"projectId":5})", false, "list_tasks: argument `projectId` is invalid"},
      {"toggle_task_done", R"({"id":"t","done":true,"extra":1})", true, R"(["t",true])"},
      {"toggle_task_done", R"({"id":"t","done":"true"})", false, "argument `done` is invalid"},
      {"toggle_task_done", R"({"done":true})", false, "missing key `id`"},
      {"get_analysis", R"({"period":"last_week"})", true, R"("last_week")"},
      {"get_analysis", R"({"period":"lastWeek"})", false, "unknown variant `lastWeek`"},
      {"get_analysis", R"({"period":"month"})", false, "unknown variant `month`"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, parse_json(c.args));
    ASSERT_TRUE(reply) << c.command;
    if (c.ok) {
      ASSERT_EQ(reply->kind, Reply::Kind::Value) << reply->error;
      EXPECT_EQ(reply->value.dump(), c.expect);
    } else {
      ASSERT_EQ(reply->kind, Reply::Kind::Error) << c.args;
      EXPECT_NE(reply->error.find(c.expect), std::string::npos) << reply->error;
    }
  }
}

TEST_F(RouterTest, UnboundCommandsAndMissingStateAnswerWithErrors) {
  // The name is in the table but this fixture binds no body to it. The call is therefore accepted
  // and answered with an error, unlike an unknown name, which gets no reply.
  auto unbound = call("create_task", {{"input", Json::object()}});
  ASSERT_EQ(unbound->kind, Reply::Kind::Error);
  EXPECT_NE(unbound->error.find("create_task"), std::string::npos);

  ManagedState empty;
  Router bare(empty, pool);
  bare.bind("get_analysis", [](CommandArgs& a) { a.db(); return Json(nullptr); });
  std::optional<Reply> got;
  // With no lanes set, this app command replies before dispatch_command returns, so the result can
  // be read without waiting.
  Call c{"get_analysis", Json::object(), &app, [&](Reply r) { got = std::move(r); }};
  EXPECT_TRUE(bare.dispatch_command(c));
  EXPECT_EQ(got->error, "command get_analysis: `state` is not available yet");
}

TEST_F(RouterTest, QorCommandsReplyFromTheirTask) {
  // The body asks for the bridge before the password, so the missing bridge is what gets reported.
  auto reply = call("qor_unlock", {{"password", "x"}});
  ASSERT_EQ(reply->kind, Reply::Kind::Error);
  EXPECT_EQ(reply->error, "command qor_unlock: `bridge` is not available yet");
}

// The table decides the lane once: the caller of dispatch_command never
// looks a name up itself. The whole-store list is an app command that runs
// on the pool, so that no write waits behind it.
TEST_F(RouterTest, EachCallGoesToTheLaneItsNameBelongsTo) {
  std::vector<std::string> lanes;
  std::vector<std::function<void()>> held;
  // Both lanes only note their name and keep the job, so the choice of lane can be seen apart from
  // the run.
  router.set_lanes({[&](std::function<void()> job) { lanes.push_back("app"); held.push_back(job); },
                    [&](std::function<void()> job) { lanes.push_back("pool"); held.push_back(job); }});
  std::vector<Reply> replies;
  for (const char* name : {"get_analysis", "qor_unlock", "list_tasks", "no_such_command"}) {
    Call c{name, Json::object(), &app, [&](Reply r) { replies.push_back(std::move(r)); }};
    EXPECT_EQ(router.dispatch_command(c), std::string(name) != "no_such_command") << name;
  }
  // Four calls give three entries, because the unknown name reaches neither lane.
  EXPECT_EQ(lanes, (std::vector<std::string>{"app", "pool", "pool"}));
  // Nothing runs until a lane runs its job, and then it replies once.
  EXPECT_TRUE(replies.empty());
  // The jobs run one after another on the test's own thread, so the replies come in call order and
  // need no lock.
  for (auto& job : held) job();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].kind, Reply::Kind::Error) << "get_analysis without its period";
  EXPECT_EQ(replies[1].error, "command qor_unlock: `bridge` is not available yet");
  EXPECT_EQ(replies[2].value, "none");
  // This asks whether a body is bound, not whether the name is in the table: create_task is a
  // known command and still gives false.
  EXPECT_TRUE(router.bound("list_tasks"));
  EXPECT_FALSE(router.bound("create_task"));
}

// An error no area put into words: a library's message that quotes a path.
struct StrayErrorTest : RouterTest {
  // The base constructor has already run, so the router is ready for one more body.
  StrayErrorTest() {
    router.bind("get_project_log", [](CommandArgs&) -> Json {
      throw std::runtime_error("cannot open /home/someone/.local/share/Kelvarion/done.db");
    });
  }
};

TEST_F(StrayErrorTest, ThePageGetsAFixedTextInTheProgram) {
  // The switch outlives the test, so it is set back right after the call; a failing assertion
  // further down then cannot leave it off for later tests.
  abort_on_stray_errors(false);
  auto reply = call("get_project_log");
  abort_on_stray_errors(true);
  ASSERT_EQ(reply->kind, Reply::Kind::Error);
  EXPECT_EQ(reply->error, "internal error in get_project_log");
  EXPECT_EQ(internal_error_text("get_project_log"), reply->error);
}

TEST_F(StrayErrorTest, ATestRunAbortsWithTheErrorsOwnText) {
  // The pool's threads are already running here. This style starts the test program anew for the
  // child instead of going on from a bare fork, which is unreliable with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(call("get_project_log"), "command get_project_log failed: cannot open /home/someone");
}

TEST_F(RouterTest, FatalStopSendsNoReplyAndPoisonsTheStore) {
  // The callback still arrives, with the kind None, which is why call() returns here instead of
  // waiting forever.
  auto reply = call("delete_task", {{"id", "x"}});
  EXPECT_EQ(reply->kind, Reply::Kind::None);
  EXPECT_TRUE(store.poisoned());
  // A name outside the table is refused before any call, at binding time.
  EXPECT_THROW(router.bind("no_such_command", nullptr), std::logic_error);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The call passes no app, which works because this body never asks for one.
TEST(RouterRecords, ARecordReaderFailureNamesTheKeyAndCommand) {
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  router.bind("create_task", [](CommandArgs& a) {
    // The reader only knows the fields of its record; record() puts the command and the argument
    // key before the reader's message.
    auto in = a.record("input", read_create_task_input);
    return Json(in.name);
  });
  std::optional<Reply> got;
  Call c{"create_task", parse_json(R"({"input":{"projectId":"p","name":"n","value":"normal","score":5.0}})"),
         nullptr, [&](Reply r) { got = std::move(r); }};
  router.dispatch_command(c);
  ASSERT_EQ(got->kind, Reply::Kind::Error);
  // rfind from position 0 tests for a prefix. The score 5.0 is the field at fault, as an integer
  // is required.
  EXPECT_EQ(got->error.rfind("command create_task: argument `input` is invalid: invalid type", 0), 0u)
      << got->error;
}

}  // namespace
}  // namespace kv
