#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/linux/reply_store.hpp"

namespace kv::shell {
namespace {

using std::chrono::seconds;

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ReplyStore::Clock source() {
    return [this] { return now; };
  }
};

std::string big_text(char fill) { return std::string(1 << 20, fill); }

TEST(ReplyStoreTest, ATextIsTakenOnceUnderItsOwnIdWithoutACopy) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  std::string first = big_text('a');
  const char* buffer = first.data();
  const std::string id = store.put(std::move(first));
  const std::string other = store.put(big_text('b'));
  EXPECT_NE(id, other);
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  std::optional<std::string> taken = store.take(id);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, big_text('a'));
  EXPECT_EQ(taken->data(), buffer) << "the text was copied on its way through";
  EXPECT_FALSE(store.take(id)) << "a second fetch of the same id";
  EXPECT_EQ(store.take(other), big_text('b'));
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, UnknownIdsFindNothing) {
  ReplyStore store;
  const std::string id = store.put("{\"ok\":1}");
  for (const std::string& unknown : {std::string(), std::string("00000000-0000-4000-8000-000000000000"),
                                    id.substr(0, 35), id + "0", "../" + id}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(store.take(unknown));
  }
  EXPECT_EQ(store.take(id), "{\"ok\":1}");
}

TEST(ReplyStoreTest, ATextNobodyFetchesInTimeIsDropped) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  const std::string early = store.put("early");
  clock.now += seconds(100);
  const std::string late = store.put("late");

  clock.now += seconds(19);
  store.drop_expired();
  EXPECT_EQ(store.size(), 2u) << "both still within their time";

  // Once its time is up a text can no longer be taken, swept or not.
  clock.now += seconds(1);
  EXPECT_FALSE(store.take(early));
  clock.now += seconds(100);
  store.drop_expired();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.take(late));
}

TEST(ReplyStoreTest, StoringSweepsWhatHasExpired) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  store.put(big_text('x'));
  clock.now += seconds(121);
  const std::string fresh = store.put("fresh");
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.take(fresh), "fresh");
}

TEST(ReplyStoreTest, DroppingAllForgetsEveryText) {
  ReplyStore store;
  const std::string a = store.put("a");
  const std::string b = store.put("b");
  store.drop_all();
  EXPECT_FALSE(store.take(a));
  EXPECT_FALSE(store.take(b));
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, IdsDoNotRepeat) {
  ReplyStore store;
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(store.put(std::to_string(i)));
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace kv::shell
