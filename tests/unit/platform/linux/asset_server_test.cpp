/*
 * Tests how the Linux shell serves the page's embedded files: unpacking Brotli data, finding an
 * asset by path, recognising the app's own URIs, and sending the content security policy. The
 * policy is checked twice, once split into directives and compared as a whole, and once as the
 * header that responses really carry.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <map>
#include <sstream>

#include "platform/linux/asset_server.hpp"

namespace kv::shell {
namespace {

// Gives the decompression test its input. The buffer starts at Brotli's worst-case size; the
// encoder reads size as the capacity and overwrites it with the length used, to which the buffer
// is then cut.
std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(AssetServerTest, BrotliRoundTripAndBadStreams) {
  std::string big(300000, 'x');
  // Every seventh byte becomes a letter that depends on its position (a at 0, h at 7, o at 14), so
  // misplaced output would show.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(brotli_decompress(compress(big)), big);
  // An empty file is a valid result, distinct from the empty optional that a bad stream gives.
  EXPECT_EQ(brotli_decompress(compress("")), "");
  std::string packed = compress("<html></html>");
  EXPECT_FALSE(brotli_decompress(packed.substr(0, packed.size() / 2)));
  EXPECT_FALSE(brotli_decompress(packed + "trailing"));
}

TEST(AssetServerTest, PathsAndOrigin) {
  std::vector<app::Asset> assets = {{"/index.html", "h"}, {"/assets/index.js", "j"}};
  EXPECT_EQ(find_asset(assets, "/")->path, "/index.html");
  EXPECT_EQ(find_asset(assets, "")->path, "/index.html");
  EXPECT_EQ(find_asset(assets, "/assets/index.js")->path, "/assets/index.js");
  // Paths are matched as they stand, without resolving "..", so this finds nothing although
  // /index.html exists.
  EXPECT_EQ(find_asset(assets, "/assets/../index.html"), nullptr);
  EXPECT_EQ(find_asset(assets, "/secret"), nullptr);

  EXPECT_TRUE(is_app_uri("kvapp://localhost/index.html"));
  EXPECT_TRUE(is_app_uri("kvapp://localhost"));
  // A plain prefix test would accept this and the next one; the host name has to end right after
  // "localhost".
  EXPECT_FALSE(is_app_uri("kvapp://localhost.evil/index.html"));
  EXPECT_FALSE(is_app_uri("kvapp://localhostx/"));
  EXPECT_FALSE(is_app_uri("https://localhost/"));
  EXPECT_EQ(app_url("index.html"), "kvapp://localhost/index.html");
}

// Directive name -> its sources, in order.
std::map<std::string, std::vector<std::string>> directives(const std::string& policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream parts(policy);
  for (std::string part; std::getline(parts, part, ';');) {
    std::istringstream words(part);
    std::string name;
    // Skips blank parts, such as the one after a closing semicolon.
    if (!(words >> name)) continue;
    // Browsers ignore a repeated directive, so merging its sources here would hide the mistake.
    EXPECT_FALSE(out.count(name)) << "repeated directive " << name;
    auto& sources = out[name];
    for (std::string source; words >> source;) sources.push_back(source);
  }
  return out;
}

// Nothing remote, nothing inline, nothing evaluated: a source such as "*",
// "https:", a host or 'unsafe-inline' in any directive fails this.
TEST(AssetServerTest, PagePolicyAllowsOnlyTheAppAndDataImages) {
  using Sources = std::vector<std::string>;
  const std::map<std::string, Sources> expected = {
      {"default-src", {"'self'"}},    {"img-src", {"'self'", "data:"}},
      {"style-src", {"'self'"}},      {"script-src", {"'self'"}},
      {"connect-src", {"'self'"}},    {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},       {"frame-src", {"'none'"}},
      {"form-action", {"'none'"}},
  };
  // Comparing whole maps makes a missing directive fail as well as an added one.
  EXPECT_EQ(directives(kPagePolicy), expected);
}

TEST(AssetServerTest, ResponsesCarryThePagePolicy) {
  SoupMessageHeaders* headers = response_headers();
  const char* policy = soup_message_headers_get_one(headers, "Content-Security-Policy");
  ASSERT_NE(policy, nullptr);
  EXPECT_STREQ(policy, kPagePolicy);
  // A report-only header would let everything through.
  EXPECT_EQ(soup_message_headers_get_one(headers, "Content-Security-Policy-Report-Only"), nullptr);
  // The headers come with a reference that the test has to release.
  soup_message_headers_unref(headers);
}

}  // namespace
}  // namespace kv::shell
