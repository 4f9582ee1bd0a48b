/*
 * Exercises a store that keeps reply texts under random ids until they are fetched, whole or in
 * pieces. A text goes in with put, comes out through repeated take_piece calls, and is gone after
 * its last piece or once its time is up. Tests about time pass in a clock they move by hand, so
 * expiry is checked to the second without waiting. The remaining tests use the default constructor
 * and do not depend on time.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/reply_store.hpp"
#include "src/core/utf8.hpp"

namespace kv::shell {
namespace {

using std::chrono::seconds;

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ReplyStore::Clock source() {
    // The function refers to this object rather than copying the time, so moving `now` is seen by
    // the store at once. The clock must therefore outlive the store, which is why tests declare it
    // first.
    return [this] { return now; };
  }
};

// 1 MiB of one character, far beyond what a std::string keeps inside itself, so the text has a
// heap buffer whose address can be followed through moves.
std::string big_text(char fill) { return std::string(1 << 20, fill); }

// Takes every piece of `id` and joins them; each must be whole UTF-8.
std::string take_all(ReplyStore& store, const std::string& id, std::size_t max_bytes,
                     std::vector<std::string>* pieces = nullptr) {
  std::string joined;
  for (;;) {
    std::optional<ReplyStore::Piece> piece = store.take_piece(id, max_bytes);
    // An empty result before a piece marked last would otherwise make the loop run for ever.
    if (!piece) {
      ADD_FAILURE() << "the text ended before its last piece";
      return joined;
    }
    EXPECT_LE(piece->text.size(), max_bytes);
    if (pieces) pieces->push_back(piece->text);
    joined += piece->text;
    if (piece->last) return joined;
  }
}

TEST(ReplyStoreTest, ATextIsTakenOnceUnderItsOwnIdAndASmallOneWithoutACopy) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  std::string first = big_text('a');
  // Remembered before the move, to be compared with the buffer that comes back out.
  const char* buffer = first.data();
  const std::string id = store.put(std::move(first));
  const std::string other = store.put(big_text('b'));
  EXPECT_NE(id, other);
  // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  // The limit equals the size of the text exactly, so one piece must be enough and must already be
  // marked last.
  std::optional<ReplyStore::Piece> whole = store.take_piece(id, 1 << 20);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->last);
  EXPECT_EQ(whole->text, big_text('a'));
  EXPECT_EQ(whole->text.data(), buffer) << "a text taken in one piece was copied";
  EXPECT_FALSE(store.take_piece(id, 1 << 20)) << "a second take of the same id";
  // 1,048,576 bytes in pieces of at most 1000 take 1049 calls, all under the same id.
  EXPECT_EQ(take_all(store, other, 1000), big_text('b'));
  EXPECT_FALSE(store.take_piece(other, 1000)) << "taken to its end, the text is gone";
  EXPECT_EQ(store.size(), 0u);
}

TEST(ReplyStoreTest, PiecesNeverCutAUtf8Sequence) {
  // One-, two-, three- and four-byte characters, at every offset against the
  // piece size.
  const std::string mixed = "a\xC3\xA9\xE2\x9C\x93\xF0\x9F\x9A\x80";
  // Four bytes is the smallest limit tried, because the longest UTF-8 sequence is four bytes and
  // has to fit in one piece.
  for (std::size_t max_bytes : {4u, 5u, 6u, 7u, 64u}) {
    // The lead shifts the ten-byte pattern against the piece limit. With limit 4 and no lead, "a"
    // and the two-byte character fill 3 bytes; the three-byte one would reach 6, so the first
    // piece has to end before it.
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

TEST(ReplyStoreTest, UnknownIdsFindNothing) {
  ReplyStore store;
  const std::string id = store.put("{\"ok\":1}");
  // No id, a well-formed id that was not handed out, and the real id one character short, one too
  // long and with a path in front. Only an exact match may find the text.
  for (const std::string& unknown : {std::string(), std::string("00000000-0000-4000-8000-000000000000"),
                                    id.substr(0, 35), id + "0", "../" + id}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(store.take_piece(unknown, 100));
  }
  // The failed lookups must not have used up or removed the stored text.
  EXPECT_EQ(take_all(store, id, 100), "{\"ok\":1}");
}

TEST(ReplyStoreTest, ATextNobodyFetchesInTimeIsDropped) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  const std::string early = store.put("early");
  clock.now += seconds(100);
  const std::string late = store.put("late");

  // The early text is now 119 seconds old and the late one 19, both under the limit of 120.
  clock.now += seconds(19);
  store.drop_expired();
  EXPECT_EQ(store.size(), 2u) << "both still within their time";

  // Once its time is up a text can no longer be taken, swept or not, even
  // one begun in time.
  EXPECT_TRUE(store.take_piece(early, 4));
  // Four of the five bytes of "early" were taken just above, so one is still waiting. At exactly
  // 120 seconds it is already out of reach: the limit itself counts as expired.
  clock.now += seconds(1);
  EXPECT_FALSE(store.take_piece(early, 4));
  // The late text was stored at second 100 and it is now second 220, so it too has reached exactly
  // 120 seconds.
  clock.now += seconds(100);
  store.drop_expired();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.take_piece(late, 4));
}

TEST(ReplyStoreTest, StoringSweepsWhatHasExpired) {
  ManualClock clock;
  ReplyStore store(seconds(120), clock.source());
  store.put(big_text('x'));
  clock.now += seconds(121);
  const std::string fresh = store.put("fresh");
  // No call to drop_expired was made, so put itself must have removed the old text.
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(take_all(store, fresh, 100), "fresh");
}

TEST(ReplyStoreTest, DroppingAllForgetsEveryText) {
  ReplyStore store;
  const std::string a = store.put("a");
  const std::string b = store.put("b");
  store.drop_all();
  EXPECT_FALSE(store.take_piece(a, 100));
  EXPECT_FALSE(store.take_piece(b, 100));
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
