#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// The icon commands' error; its text is what the page shows.
class IconError : public CommandError {
 public:
  static IconError read_failed(const std::string& codec_message) {
    return IconError("读取图片失败: " + codec_message);
  }
  static IconError invalid_area() { return IconError("裁剪区域无效"); }

 private:
  explicit IconError(const std::string& text) : CommandError(text) {}
};

}  // namespace kv
