/*
 * Exercises how a command's answer travels to the page. A small answer is delivered at once; a
 * large one, or a list sent in parts, is left in the ReplyStore and only its id is delivered. The
 * page then asks for pieces under that id, and the first character of each says how it goes on:
 * '+' for more to come, '.' for the end, '!' for a failure.
 */
#include "src/runtime/page_channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/core/json.hpp"

namespace kv {
namespace {

// A transport that keeps what it carries, and counts the store's hooks.
class FakeReply final : public ChannelReply {
 public:
  explicit FakeReply(ReplyStore& store) : ChannelReply(store) {}
  std::vector<std::string> sent;
  int stored_count = 0;
  int released_count = 0;

 protected:
  void deliver(std::string text) override { sent.push_back(std::move(text)); }
  void stored() override { ++stored_count; }
  void released() override { ++released_count; }
};

// The one text a piece request was answered with (empty: still waiting).
struct PieceRequest {
  // Shared, so the reply lives on while its request waits in the store. text() looks at it anew on
  // each call and therefore sees a piece that arrives later.
  std::shared_ptr<FakeReply> reply;
  std::string text() const { return reply->sent.empty() ? "" : reply->sent.front(); }
};

PieceRequest ask_piece(ReplyStore& store, const std::string& id) {
  PieceRequest request{std::make_shared<FakeReply>(store)};
  answer_piece(store, id, request.reply);
  return request;
}

std::string large_id(const std::string& answer) {
  return parse_json(answer)["large"].get<std::string>();
}

TEST(PageChannelTest, ASmallAnswerGoesAsItIsAndOnlyOnce) {
  ReplyStore store;
  FakeReply ok(store);
  ok.ok_text(R"({"ok":[1,2]})");
  // A reply answers once: the error after the answer is ignored, and sent still holds one text.
  ok.error("late");
  EXPECT_EQ(ok.sent, std::vector<std::string>{R"({"ok":[1,2]})"});

  FakeReply failed(store);
  failed.error("disk gone");
  EXPECT_EQ(failed.sent, std::vector<std::string>{R"({"error":"disk gone"})"});
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(ok.stored_count + failed.stored_count, 0);
}

TEST(PageChannelTest, ALargeAnswerWaitsAndIsTakenInMarkedPiecesOfAsciiText) {
  ReplyStore store;
  FakeReply call(store);
  // Past the limit, with a character beyond ASCII at the front.
  std::string value(kLargeReply + 2 * kReplyPiece, 'x');
  call.ok_text("{\"ok\":\"\xC3\xA9" + value + "\"}");
  ASSERT_EQ(call.sent.size(), 1u);
  const std::string id = large_id(call.sent[0]);
  EXPECT_EQ(call.stored_count, 1);
  EXPECT_EQ(store.size(), 1u);

  std::string joined;
  std::vector<char> marks;
  for (;;) {
    const std::string piece = ask_piece(store, id).text();
    ASSERT_FALSE(piece.empty());
    // The extra byte is the mark in front, which is not part of the text.
    EXPECT_LE(piece.size(), kReplyPiece + 1);
    marks.push_back(piece[0]);
    joined += piece.substr(1);
    if (piece[0] != '+') break;
  }
  EXPECT_EQ(marks, (std::vector<char>{'+', '+', '.'}));
  EXPECT_EQ(joined, "{\"ok\":\"\\u00e9" + value + "\"}");
  EXPECT_EQ(ask_piece(store, id).text(), "no such reply") << "a text is taken once";
  EXPECT_EQ(store.size(), 0u);
}

TEST(PageChannelTest, AListGoesInItsPartsWhileItsCommandStillWrites) {
  ReplyStore store;
  auto call = std::make_shared<FakeReply>(store);
  // The first elements call delivers the id at once, marked as a list. Later calls only add parts
  // to the store.
  call->elements("1,2");
  ASSERT_EQ(call->sent.size(), 1u);
  EXPECT_EQ(parse_json(call->sent[0])["list"], true);
  const std::string id = large_id(call->sent[0]);

  EXPECT_EQ(ask_piece(store, id).text(), "+1,2");
  // Asked before its part exists, this request stays open; the next elements call answers it
  // directly.
  PieceRequest waiting = ask_piece(store, id);
  EXPECT_EQ(waiting.text(), "") << "the next part has not come yet";
  call->elements("3");
  EXPECT_EQ(waiting.text(), "+3");
  call->ok_text(R"({"ok":"not sent"})");
  EXPECT_EQ(ask_piece(store, id).text(), ".");
  EXPECT_EQ(call->sent.size(), 1u) << "the command's own answer only ends the list";

  // Ended by an error, or by the command dropping its reply unanswered.
  auto failing = std::make_shared<FakeReply>(store);
  failing->elements("1");
  failing->error("disk gone");
  const std::string failed_id = large_id(failing->sent[0]);
  EXPECT_EQ(ask_piece(store, failed_id).text(), "+1");
  EXPECT_EQ(ask_piece(store, failed_id).text(), R"(!{"error":"disk gone"})");

  auto dropped = std::make_shared<FakeReply>(store);
  dropped->elements("1");
  const std::string dropped_id = large_id(dropped->sent[0]);
  EXPECT_EQ(ask_piece(store, dropped_id).text(), "+1");
  PieceRequest left = ask_piece(store, dropped_id);
  // This releases the only reference to the command's reply. Its destruction ends the list as
  // failed, and the waiting request gets a bare '!' because there is no error text.
  dropped.reset();
  EXPECT_EQ(left.text(), "!");
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace kv
