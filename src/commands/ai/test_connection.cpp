/*
 * Probes the stored AI provider with a fixed short chat; a request that does not throw counts as
 * success, since the reply's text is not looked at.
 */
#include "src/commands/ai/test_connection.hpp"

#include "src/commands/ai/ai_db_errors.hpp"
#include "src/commands/settings/ai_config.hpp"

namespace kv {

std::string test_deepseek_connection(db::Db& db, const http::ClientOptions& own_provider) {
  auto lock = db.lock();
  AiConfig config = with_ai_db_errors([&] { return load_ai_config(lock.conn()); });
  // Checked first, so a missing key fails before the request and the dereference below is valid.
  if (!config.api_key) throw AiError::no_api_key();
  ai_chat_request({config.provider, config.base_url, *config.api_key, config.model,
                   "你是一个连通性测试助手。", "请只回复两个字：正常", 0.7},
                  own_provider);
  return "连接成功，API 可用";
}

}  // namespace kv
