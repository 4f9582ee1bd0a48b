/*
 * Exercises a store that keeps reply texts under random ids until they are fetched. A text is
 * either put whole and cut into pieces as it is taken, or opened as a stream that a writer appends
 * to and then closes or fails. Both are read through take, which answers a callback with a piece,
 * or with nullopt when there is nothing to give; on an open stream without parts the callback
 * waits. Expiry is tested with a clock moved by hand, so no test sleeps.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "src/core/utf8.hpp"
#include "src/runtime/reply_store.hpp"

namespace kv {
namespace {

using std::chrono::seconds;

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  // The function keeps a pointer to this object, so the clock is declared before the store that
  // uses it and outlives it.
  ReplyStore::Clock source() {
    return [this] { return now; };
  }
};

std::string big_text(char fill) { return std::string(1 << 20, fill); }

using Piece = ReplyStore::Piece;
using Kind = ReplyStore::Piece::Kind;

// What a take answers at once; a take left waiting fails the test.
std::optional<Piece> take_now(ReplyStore& store, std::string_view id, std::size_t max_bytes) {
  // The callback refers to these locals, so this helper is only for takes that are answered before
  // take returns.
  bool answered = false;
  std::optional<Piece> got;
  store.take(id, max_bytes, [&](std::optional<Piece> piece) {
    answered = true;
    got = std::move(piece);
  });
  EXPECT_TRUE(answered) << "the take was left waiting";
  return got;
}

// A take that may have to wait: what it got, once it was answered.
struct LaterTake {
  bool answered = false;
  std::optional<Piece> piece;
  ReplyStore::Taker taker() {
    // Captures this, so the object must stay where it is until the take is answered.
    return [this](std::optional<Piece> p) {
      answered = true;
      piece = std::move(p);
    };
  }
};

// Takes every piece of `id` and joins them; each must be whole UTF-8.
std::string take_all(ReplyStore& store, const std::string& id, std::size_t max_bytes,
                     std::vector<std::string>* pieces = nullptr) {
  std::string joined;
  for (;;) {
    std::optional<Piece> piece = take_now(store, id, max_bytes);
    // Stops at the first missing piece, so a text that vanishes early fails the test instead of
    // looping forever.
    if (!piece) {
      ADD_FAILURE() << "the text ended before its last piece";
      return joined;
    }
    EXPECT_LE(piece->text.size(), max_bytes);
    if (pieces) pieces->push_back(piece->text);
    joined += piece->text;
    if (piece->kind == Kind::Last) return joined;
  }
}

TEST(ReplyStoreTest, ATextIsTakenOnceUnderItsOwnIdAndASmallOneWithoutACopy) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  std::string first = big_text('a');
  // Remembers where the characters lie. A string this long keeps them on the heap, and moving it
  // hands over the same buffer, so an equal address at the end proves that nothing was copied.
  const char* buffer = first.data();
  const std::string id = store.put(std::move(first));
  const std::string other = store.put(big_text('b'));
  EXPECT_NE(id, other);
  // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
  // fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  std::optional<Piece> whole = take_now(store, id, 1 << 20);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->kind, Kind::Last);
  EXPECT_EQ(whole->text, big_text('a'));
  EXPECT_EQ(whole->text.data(), buffer) << "a text taken in one piece was copied";
  EXPECT_FALSE(take_now(store, id, 1 << 20)) << "a second take of the same id";
  EXPECT_EQ(take_all(store, other, 1000), big_text('b'));
  EXPECT_FALSE(take_now(store, other, 1000)) << "taken to its end, the text is gone";
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, PiecesNeverCutAUtf8Sequence) {
  // One-, two-, three- and four-byte characters, at every offset against the
  // piece size.
  const std::string mixed = "a\xC3\xA9\xE2\x9C\x93\xF0\x9F\x9A\x80";
  // The smallest size is 4 because a UTF-8 character can take four bytes. With 4 and no lead, the
  // first piece can hold only the one-byte and two-byte characters, 3 bytes, as the next needs
  // three more.
  for (std::size_t max_bytes : {4u, 5u, 6u, 7u, 64u}) {
    // Each lead byte shifts the 10-byte pattern by one against the piece limit.
    for (std::size_t lead = 0; lead < 4; ++lead) {
      SCOPED_TRACE(testing::Message() << "pieces of " << max_bytes << ", lead " << lead);
      std::string text(lead, 'x');
      for (int i = 0; i < 20; ++i) text += mixed;
      ReplyStore store;
      std::vector<std::string> pieces;
      EXPECT_EQ(take_all(store, store.put(text), max_bytes, &pieces), text);
      for (const std::string& piece : pieces) EXPECT_TRUE(utf8::is_valid(piece)) << piece;
    }
  }
}

TEST(ReplyStoreTest, AStreamHandsOutItsPartsInOrderAndATakeWaitsForTheNext) {
  ReplyStore store;
  const std::string id = store.open();
  store.append(id, "1,2");
  store.append(id, "3");
  EXPECT_EQ(take_now(store, id, 1)->text, "1,2") << "a stream's parts are never cut";
  // Although "3" is the last part queued, its kind is More, because the stream is still open and
  // the writer may add to it.
  EXPECT_EQ(take_now(store, id, 100)->kind, Kind::More);

  LaterTake waiting;
  store.take(id, 100, waiting.taker());
  EXPECT_FALSE(waiting.answered);
  // Only one take may wait on a stream. The second is answered with nullopt at once, and the first
  // keeps its place and gets the next part.
  LaterTake second;
  store.take(id, 100, second.taker());
  ASSERT_TRUE(second.answered) << "a second take while one waits";
  EXPECT_FALSE(second.piece);

  store.append(id, "4,5");
  ASSERT_TRUE(waiting.answered) << "the writer's part goes to the waiting take";
  EXPECT_EQ(waiting.piece->text, "4,5");
  EXPECT_EQ(waiting.piece->kind, Kind::More);

  // A part appended before the end is the last one once the stream is closed.
  store.append(id, "6");
  store.close(id);
  std::optional<Piece> last = take_now(store, id, 100);
  EXPECT_EQ(last->text, "6");
  EXPECT_EQ(last->kind, Kind::Last);
  EXPECT_FALSE(take_now(store, id, 100)) << "a finished stream is gone";
  EXPECT_EQ(store.size(), 0u);

  // Closed while a take waits: the take gets an empty last piece.
  const std::string other = store.open();
  LaterTake end;
  store.take(other, 100, end.taker());
  store.close(other);
  ASSERT_TRUE(end.answered);
  EXPECT_EQ(end.piece->kind, Kind::Last);
  EXPECT_EQ(end.piece->text, "");
}

TEST(ReplyStoreTest, AFailedStreamEndsWithItsAnswerAfterThePartsBeforeIt) {
  ReplyStore store;
  const std::string id = store.open();
  store.append(id, "1");
  // Failing does not discard what was queued: "1" still comes out first, as More, and the failure
  // text follows as a piece of its own.
  store.fail(id, R"({"error":"disk gone"})");
  store.append(id, "2");  // nothing comes after the end
  EXPECT_EQ(take_now(store, id, 100)->kind, Kind::More);
  std::optional<Piece> failed = take_now(store, id, 100);
  EXPECT_EQ(failed->kind, Kind::Failed);
  EXPECT_EQ(failed->text, R"({"error":"disk gone"})");
  EXPECT_FALSE(take_now(store, id, 100));

  const std::string waited = store.open();
  LaterTake waiting;
  store.take(waited, 100, waiting.taker());
  // A take that is already waiting is answered by the failure itself, even with an empty text.
  store.fail(waited, "");
  ASSERT_TRUE(waiting.answered);
  EXPECT_EQ(waiting.piece->kind, Kind::Failed);
}

TEST(ReplyStoreTest, DroppingLetsGoOfAWaitingTakeUnanswered) {
  ReplyStore store;
  const std::string id = store.open();
  // Its use count shows whether the store still holds the callback: 2 while the take waits, 1 once
  // the callback has been destroyed.
  auto held = std::make_shared<int>(0);
  bool answered = false;
  store.take(id, 100, [held, &answered](std::optional<Piece>) { answered = true; });
  EXPECT_EQ(held.use_count(), 2);
  store.drop_all();
  EXPECT_EQ(held.use_count(), 1) << "the waiting take was kept";
  EXPECT_FALSE(answered);
  // A writer may still use its id after the drop; these calls must neither bring the stream back
  // nor reach the old callback.
  store.append(id, "late");
  store.close(id);
  EXPECT_FALSE(answered);
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, UnknownIdsFindNothing) {
  ReplyStore store;
  const std::string id = store.put("{\"ok\":1}");
  // Besides an empty and a never issued id, these are near misses of the real one: a character
  // short, a character long, and with a path in front.
  for (const std::string& unknown : {std::string(), std::string("00000000-0000-4000-8000-000000000000"),
                                    id.substr(0, 35), id + "0", "../" + id}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(take_now(store, unknown, 100));
  }
  // The failed lookups have not used up the text.
  EXPECT_EQ(take_all(store, id, 100), "{\"ok\":1}");
}

TEST(ReplyStoreTest, ATextNobodyFetchesInTimeIsDropped) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  const std::string early = store.put("early");
  // With a limit of 120 seconds, early is stored at 0 and late at 100. The sweep at 119 keeps
  // both; at 120 early is already out of time, so an age equal to the limit counts as expired. At
  // 220 the same holds for late.
  clock.now += seconds(100);
  const std::string late = store.put("late");

  clock.now += seconds(19);
  store.drop_expired();
  EXPECT_EQ(store.size(), 2u) << "both still within their time";

  // Once its time is up a text can no longer be taken, swept or not, even
  // one begun in time.
  EXPECT_TRUE(take_now(store, early, 4));
  clock.now += seconds(1);
  EXPECT_FALSE(take_now(store, early, 4));
  clock.now += seconds(100);
  store.drop_expired();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(take_now(store, late, 4));
}

TEST(ReplyStoreTest, StoringSweepsWhatHasExpired) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  store.put(big_text('x'));
  clock.now += seconds(121);
  // No sweep is called here: put itself removes the text that is 121 seconds old, which leaves
  // only the new one.
  const std::string fresh = store.put("fresh");
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(take_all(store, fresh, 100), "fresh");
}

TEST(ReplyStoreTest, DroppingAllForgetsEveryText) {
  ReplyStore store;
  const std::string a = store.put("a");
  const std::string b = store.put("b");
  store.drop_all();
  EXPECT_FALSE(take_now(store, a, 100));
  EXPECT_FALSE(take_now(store, b, 100));
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, IdsDoNotRepeat) {
  ReplyStore store;
  std::set<std::string> ids;
  // Equal ids would collapse in the set and make it smaller than 1000.
  for (int i = 0; i < 1000; ++i) ids.insert(store.put(std::to_string(i)));
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace kv
