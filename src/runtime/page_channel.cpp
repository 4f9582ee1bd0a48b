#include "src/runtime/page_channel.hpp"

#include <optional>
#include <utility>

#include "src/core/json_text.hpp"
#include "src/runtime/reply_text.hpp"

namespace kv {

ChannelReply::~ChannelReply() {
  if (!stream_.empty() && !stream_ended_) store_.fail(stream_, "");
}

void ChannelReply::ok_text(std::string reply) {
  if (!stream_.empty()) {
    stream_ended_ = true;
    store_.close(stream_);
    released();
    return;
  }
  if (reply.size() <= kLargeReply) {
    send(std::move(reply));
    return;
  }
  if (answered()) return;
  // In ASCII alone the page's side keeps it in one byte per character,
  // which halves what it copies and parses there. Long lists are written so.
  if (!is_ascii(reply)) reply = json_ascii_only(reply);
  std::string id = store_.put(std::move(reply));
  stored();
  send(R"({"large":")" + id + R"("})");
  // The command's value is freed by now; the text itself goes once taken.
  released();
}

void ChannelReply::error(const std::string& text) {
  if (!stream_.empty()) {
    stream_ended_ = true;
    store_.fail(stream_, error_reply_text(text));
    return;
  }
  send(error_reply_text(text));
}

void ChannelReply::take(std::string part) {
  if (stream_.empty()) {
    stream_ = store_.open();
    stored();
    send(R"({"large":")" + stream_ + R"(","list":true})");
  }
  store_.append(stream_, std::move(part));
}

void ChannelReply::send(std::string text) {
  if (answered_.exchange(true)) return;
  deliver(std::move(text));
}

void answer_piece(ReplyStore& store, std::string_view id, std::shared_ptr<ChannelReply> reply) {
  store.take(id, kReplyPiece, [reply](std::optional<ReplyStore::Piece> piece) {
    if (!piece) {
      reply->send("no such reply");
      return;
    }
    using Kind = ReplyStore::Piece::Kind;
    std::string text;
    text.reserve(piece->text.size() + 1);
    text += piece->kind == Kind::More ? '+' : piece->kind == Kind::Last ? '.' : '!';
    text += piece->text;
    piece->text = std::string();
    reply->send(std::move(text));
    if (piece->kind != Kind::More) reply->released();
  });
}

}  // namespace kv
