#pragma once
// The back end's side of the page channel: how the answer to one page call
// travels, whatever carries it. A backend's transport derives from
// ChannelReply and only carries texts; this decides which text.
//
// An answer up to kLargeReply goes as it is ({"ok": value} or
// {"error": text}). A larger one waits in the reply store and the call is
// answered with {"large": id}; a long list's first part opens a stream
// there and the call is answered with {"large": id, "list": true}. The page
// then asks for the answer piece by piece (answer_piece), each piece a
// message of its own: "+" and a piece with more to come, "." and the last,
// or "!" and the answer the command ended with instead; "no such reply"
// for an id that is unknown, taken or expired. The page's side of it is
// web/src/channel.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "src/router/list_sink.hpp"
#include "src/runtime/host.hpp"
#include "src/runtime/reply_store.hpp"

namespace kv {

// Above this size an answer waits in the reply store and the page takes it
// in pieces of at most kReplyPiece: the UI thread converts and copies each
// text it sends in one go, and a piece this size takes it a millisecond or
// two.
inline constexpr std::size_t kLargeReply = 256 * 1024;
inline constexpr std::size_t kReplyPiece = 1024 * 1024;

// The pending reply of one page call. Any thread may answer it, once.
class ChannelReply : public CallReply, public ListSink {
 public:
  ChannelReply(const ChannelReply&) = delete;
  ChannelReply& operator=(const ChannelReply&) = delete;

  void ok_text(std::string reply) override;
  void error(const std::string& text) override;
  ListSink* list_sink() override { return this; }

  // Answers with `text` as it is, once.
  void send(std::string text);

  // A stream whose command stopped without an answer still ends: the page
  // is waiting on it.
  ~ChannelReply() override;

 protected:
  explicit ChannelReply(ReplyStore& store) : store_(store) {}

  bool answered() const { return answered_.load(); }

  // The transport: carries `text` to the page. Called at most once, on the
  // answering thread.
  virtual void deliver(std::string text) = 0;
  // An answer was put in the store: it is dropped if nobody takes it in
  // time (ReplyStore::drop_expired), which the backend schedules.
  virtual void stored() {}
  // A large text was let go: the backend may hand memory back.
  virtual void released() {}

  void take(std::string part) override;

 private:
  friend void answer_piece(ReplyStore& store, std::string_view id,
                           std::shared_ptr<ChannelReply> reply);

  ReplyStore& store_;
  std::atomic<bool> answered_{false};
  // The command's thread opens, fills and ends the stream.
  std::string stream_;
  bool stream_ended_ = false;
};

// Answers `reply`, a request for the next piece of the large answer `id`,
// at once or as soon as a stream's next part comes.
void answer_piece(ReplyStore& store, std::string_view id, std::shared_ptr<ChannelReply> reply);

}  // namespace kv
