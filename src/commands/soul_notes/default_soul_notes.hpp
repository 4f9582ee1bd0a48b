#pragma once
// The five notes an account is given the first time it reads its soul notes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

using DefaultSoulNotes = std::array<std::string_view, 5>;

inline constexpr DefaultSoulNotes kDefaultSoulNotesEn = {
    "The darkest hour is just before the dawn.",
    "Where there's a will, there's a way.",
    "All work and no play makes Jack a dull boy.",
    "If wishes were horses, beggars would ride.",
    "A little learning is a dangerous thing.",
};

inline constexpr DefaultSoulNotes kDefaultSoulNotesZh = {
    "行百里者半九十",
    "不忘初心，方得始终",
    "一张一弛，文武之道也",
    "临渊羡鱼，不如退而结网",
    "学而不思则罔，思而不学则殆",
};

// The Chinese list only for exactly "zh-CN" (the page's own tag for it);
// every other locale, "zh" and "zh-cn" included, gets the English one.
inline std::vector<std::string> default_soul_notes(std::string_view locale) {
  const DefaultSoulNotes& list = locale == "zh-CN" ? kDefaultSoulNotesZh : kDefaultSoulNotesEn;
  return {list.begin(), list.end()};
}

}  // namespace kv
