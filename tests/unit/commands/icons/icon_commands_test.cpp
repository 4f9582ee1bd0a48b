/*
 * Checks icon cropping, previews and the image picker, both by direct calls and through a router.
 * Most tests paint an image into a temporary folder, run a command on it and decode the returned
 * data URL to look at sizes and colours. Colours are mostly compared as means over areas away from
 * the seams, so JPEG loss and resampling blur do not matter. Failures are compared by their text,
 * which also shows which check came first.
 */
#include "src/commands/icons/icon_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "src/commands/icons/icon_error.hpp"
#include "src/commands/icons/icon_routes.hpp"
#include "src/router/router.hpp"
#include "tests/support/test_support.hpp"
#include "tests/unit/commands/icons/icon_fixtures.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Rgba;

constexpr Rgba kRed{220, 30, 30, 255}, kGreen{30, 200, 60, 255}, kBlue{30, 60, 220, 255},
    kYellow{230, 210, 40, 255};

// Four quadrants of distinct colours, so a crop shows where it was taken.
Rgba quadrant(int x, int y, int w, int h) {
  // The first right-hand column is w / 2 rounded down: for a width of 333 that is column 166.
  bool right = x >= w / 2, bottom = y >= h / 2;
  return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
}

// Alpha is left out, so a test that cares about it must check band 3 itself. The default tolerance
// leaves room for JPEG loss; flat areas from a PNG are held to 2.
void expect_colour(const std::array<double, 4>& mean, const Rgba& want, double tolerance = 12) {
  for (int b = 0; b < 3; ++b) EXPECT_NEAR(mean[b], want[b], tolerance) << "band " << b;
}

class IconTest : public ::testing::Test {
 protected:
  IconTest() { bind_icon_commands(router); }

  Reply call(const std::string& name, Json args) {
    // The reply arrives through a callback, perhaps on the pool's thread. Waiting in get() keeps
    // the promise, which the callback holds by reference, alive until it has been set.
    std::promise<Reply> reply;
    Call c{name, std::move(args), &app, [&](Reply r) { reply.set_value(std::move(r)); }};
    EXPECT_TRUE(router.dispatch_command(c));
    return reply.get_future().get();
  }
  // Returns the text of the CommandError. Success is recorded as a test failure and gives an empty
  // string; any other exception passes through to the test.
  std::string crop_error(const fs::path& path, const CropInput& in) {
    try {
      crop_project_icon(path.string(), in);
    } catch (const CommandError& e) {
      return e.what();
    }
    ADD_FAILURE() << "crop of " << path << " succeeded";
    return {};
  }

  test::TempDir dir;
  ManagedState state;
  WorkerPool pool{1};
  // Built from state and pool, so it must stay declared below them: members are constructed in
  // this order and destroyed in reverse.
  Router router{state, pool};
  test::FakeApp app;
};

TEST_F(IconTest, TwelveMegapixelJpegBecomesTheChosenRegionAt256) {
  // The upper-case extension is deliberate input: it has to be recognised as JPEG too.
  const fs::path photo = dir.path() / "photo.JPG";
  test::write_image(photo, 4000, 3000, 3, [](int x, int y) { return quadrant(x, y, 4000, 3000); });

  // Inside the green quadrant.
  auto green = test::decode_data_url(crop_project_icon(photo.string(), {2300, 200, 1200, 1200}));
  ASSERT_EQ(green.width, 256);
  ASSERT_EQ(green.height, 256);
  EXPECT_EQ(green.bands, 3);  // a JPEG gives an RGB icon
  expect_colour(green.mean(0, 0, 256, 256), kGreen);

  // Across the middle and not square: stretched, red | green over blue | yellow.
  auto across = test::decode_data_url(crop_project_icon(photo.string(), {1000, 1000, 2000, 1000}));
  ASSERT_EQ(across.width, 256);
  ASSERT_EQ(across.height, 256);
  // The colour seams at x 2000 and y 1500 both land on 128 in the icon: (2000 - 1000) * 256 / 2000
  // and (1500 - 1000) * 256 / 1000. The sampled squares cover 8 to 107 and 148 to 247, clear of
  // the blur around it.
  expect_colour(across.mean(8, 8, 100, 100), kRed);
  expect_colour(across.mean(148, 8, 100, 100), kGreen);
  expect_colour(across.mean(8, 148, 100, 100), kBlue);
  expect_colour(across.mean(148, 148, 100, 100), kYellow);
}

TEST_F(IconTest, TransparentPngKeepsItsAlphaWithoutColourBleeding) {
  // Left half opaque green; right half fully transparent with a hidden red.
  const fs::path png = dir.path() / "logo.png";
  test::write_image(png, 300, 200, 4, [](int x, int) {
    return x < 150 ? kGreen : Rgba{255, 0, 0, 0};
  });
  // The crop spans x 50 to 249, so the edge at 150 lands on icon column (150 - 50) * 256 / 200 =
  // 128, between the two areas measured below.
  auto icon = test::decode_data_url(crop_project_icon(png.string(), {50, 0, 200, 200}));
  ASSERT_EQ(icon.width, 256);
  ASSERT_EQ(icon.height, 256);
  ASSERT_EQ(icon.bands, 4);
  expect_colour(icon.mean(0, 0, 100, 256), kGreen);
  EXPECT_NEAR(icon.mean(0, 0, 100, 256)[3], 255, 1);
  EXPECT_NEAR(icon.mean(156, 0, 100, 256)[3], 0, 1);
  // Partly covered pixels at the edge are green, not tinted by the hidden red.
  for (int x = 120; x < 136; ++x) {
    Rgba px = icon.at(x, 128);
    // At very low alpha the colour recovered from 8-bit samples is too coarse to judge. Above
    // that, averaging without regard to alpha would show up: a half-covered pixel would have red
    // near (30 + 255) / 2 = 142 and green near 100, failing both limits.
    if (px[3] > 16) {
      EXPECT_LT(px[0], 80) << "x " << x;
      EXPECT_GT(px[1], 150) << "x " << x;
    }
  }
}

TEST_F(IconTest, CropRectangleIsClampedIntoTheImage) {
  // The origin is cut to a whole number and held inside the image, then the size is limited to
  // what remains, with at least 1. In a 2000 × 1000 image an x of 5000 becomes 1999 and leaves a
  // width of 1; x 1900 with width 500 leaves 100. A NaN origin counts as 0, while a NaN or
  // infinite width takes all the room there is.
  struct Case {
    CropInput in;
    CropRect want;
  } cases[] = {
      {{500, 0, 1000, 1000}, {500, 0, 1000, 1000}},
      {{-20.5, 10.7, 99.9, 50}, {0, 10, 99, 50}},
      {{5000, 5000, 10, 10}, {1999, 999, 1, 1}},
      {{1900, 0, 500, 2000}, {1900, 0, 100, 1000}},
      {{NAN, NAN, NAN, 0.5}, {0, 0, 2000, 1}},
      {{0, 0, INFINITY, 1e300}, {0, 0, 2000, 1000}},
  };
  for (const auto& c : cases) {
    CropRect got = clamp_crop(c.in, 2000, 1000);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
  // Each of them still makes a 256 × 256 icon.
  const fs::path png = dir.path() / "wide.png";
  test::write_image(png, 2000, 1000, 3, [](int x, int y) { return quadrant(x, y, 2000, 1000); });
  for (const auto& c : cases) {
    auto icon = test::decode_data_url(crop_project_icon(png.string(), c.in));
    EXPECT_EQ(icon.width, 256);
    EXPECT_EQ(icon.height, 256);
  }
  // The bottom-right single pixel is yellow.
  expect_colour(test::decode_data_url(crop_project_icon(png.string(), {5000, 5000, 10, 10})).mean(0, 0, 256, 256),
                kYellow, 2);
}

TEST_F(IconTest, UnreadableFilesFailWithTheCodecsMessage) {
  const fs::path gif = dir.path() / "anim.gif";
  // GIF89a, 1 × 1, one black pixel.
  const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  // The length is given because the data contains zero bytes. The temporary stream closes at the
  // end of the statement, so the file is complete before the crop reads it.
  std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(kGif), sizeof kGif);
  EXPECT_EQ(crop_error(gif, {0, 0, 1, 1}),
            "读取图片失败: unsupported image format \"gif\" (only PNG and JPEG are read)");

  const fs::path text = dir.path() / "notes.png";
  std::ofstream(text) << "just some text, not an image\n";
  EXPECT_EQ(crop_error(text, {0, 0, 10, 10}), "读取图片失败: Not a PNG file");

  // The extension decides: a PNG named .jpg is read as a JPEG and fails.
  const fs::path png_as_jpg = dir.path() / "really-png.jpg";
  // write_image picks the format by extension, so the PNG is first saved under a .png name and
  // then renamed.
  test::write_image(png_as_jpg.string() + ".png", 8, 8, 3, [](int, int) { return kRed; });
  fs::rename(png_as_jpg.string() + ".png", png_as_jpg);
  EXPECT_EQ(crop_error(png_as_jpg, {0, 0, 8, 8}), "读取图片失败: VipsJpeg: Not a JPEG file: starts with 0x89 0x50");

  // Damaged data is an error, not grey rows.
  const fs::path truncated = dir.path() / "cut.jpg";
  test::write_image(truncated, 640, 480, 3, [](int x, int y) { return quadrant(x, y, 640, 480); });
  // Half the file keeps the start of the JPEG, so it still looks like one and the damage only
  // shows once the pixel data runs out.
  fs::resize_file(truncated, fs::file_size(truncated) / 2);
  // Only the prefix is fixed, as the rest is the decoder's own wording; rfind with position 0
  // tests for "starts with".
  EXPECT_EQ(crop_error(truncated, {0, 0, 640, 480}).rfind("读取图片失败: ", 0), 0u);

  const std::string missing = crop_error(dir.path() / "gone.png", {0, 0, 1, 1});
  EXPECT_EQ(missing.rfind("读取图片失败: ", 0), 0u);
  EXPECT_NE(missing.find("No such file or directory"), std::string::npos) << missing;
  // This file does not exist either, so the message shows that the name is checked before anything
  // is opened.
  EXPECT_EQ(crop_error(dir.path() / "noext", {0, 0, 1, 1}), "读取图片失败: the file name has no image extension");

  EXPECT_THROW(load_project_icon_preview(text.string()), IconError);
}

TEST_F(IconTest, EmptyRegionFailsBeforeTheFileIsOpened) {
  // The file is absent, so getting this message and not a read error proves the order of the
  // checks. Negative sizes and negative zero count as empty, unlike the 0.5 in the clamping test,
  // which is raised to 1.
  for (CropInput in : {CropInput{0, 0, 0, 10}, CropInput{0, 0, 10, -5}, CropInput{5, 5, -0.0, 1}})
    EXPECT_EQ(crop_error(dir.path() / "does-not-exist.png", in), "裁剪区域无效");
  Reply r = call("crop_project_icon", {{"path", "/nowhere.png"}, {"input", {{"sx", 0}, {"sy", 0}, {"sw", 0}, {"sh", 1}}}});
  EXPECT_EQ(r.error, "裁剪区域无效");
}

TEST_F(IconTest, PreviewScalesTheLongerSideTo512) {
  // The shorter side is scaled by 512 / longer, rounded to nearest and kept at 1 or more: 200 *
  // 512 / 300 = 341.3 gives 341, 333 * 512 / 999 = 170.7 gives 171, and 1 * 512 / 5000 = 0.1 is
  // raised to 1. Smaller images are enlarged, so 100 × 100 becomes 512 × 512.
  struct Case {
    int w, h;
    std::uint32_t pw, ph;
  } cases[] = {{1000, 500, 512, 256}, {300, 200, 512, 341}, {100, 100, 512, 512},
               {1, 5000, 1, 512},     {333, 999, 171, 512}};
  for (const auto& c : cases) {
    EXPECT_EQ(preview_size(c.w, c.h), std::make_pair(c.pw, c.ph));
    const fs::path png = dir.path() / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    test::write_image(png, c.w, c.h, 3, [&](int x, int y) { return quadrant(x, y, c.w, c.h); });
    Reply r = call("load_project_icon_preview", {{"path", png.string()}});
    ASSERT_EQ(r.kind, Reply::Kind::Value) << r.error;
    EXPECT_EQ(r.value["width"], c.w);
    EXPECT_EQ(r.value["height"], c.h);
    EXPECT_EQ(r.value["previewWidth"], c.pw);
    EXPECT_EQ(r.value["previewHeight"], c.ph);
    auto preview = test::decode_data_url(r.value["dataUrl"].get<std::string>());
    EXPECT_EQ(preview.width, int(c.pw));
    EXPECT_EQ(preview.height, int(c.ph));
  }
  // Reuses the file the loop wrote for its 300 × 200 case; the keys are compared in order, not
  // just as a set.
  Reply r = call("load_project_icon_preview", {{"path", (dir.path() / "p300x200.png").string()}});
  std::vector<std::string> keys;
  for (auto& [k, v] : r.value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"dataUrl", "width", "height", "previewWidth", "previewHeight"}));
}

TEST_F(IconTest, PickOffersImagesAndRepliesThePathOrNull) {
  EXPECT_EQ(call("pick_project_icon", Json::object()).value, nullptr);
  // The fake app records each dialog it is asked for, so the title and the filter can be checked
  // although nothing was picked.
  ASSERT_EQ(app.dialogs.size(), 1u);
  EXPECT_EQ(app.dialogs[0].title, "");
  ASSERT_EQ(app.dialogs[0].filters.size(), 1u);
  EXPECT_EQ(app.dialogs[0].filters[0].name, "图片");
  EXPECT_EQ(app.dialogs[0].filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg"}));

  app.next_pick = "/home/u/图片/猫.png";
  EXPECT_EQ(call("pick_project_icon", Json::object()).value, "/home/u/图片/猫.png");
  // A file name that is not UTF-8 still gives text.
  app.next_pick = std::string("/home/u/caf\xE9.png");
  // In UTF-8 the byte E9 opens a three-byte sequence, but a dot follows it, so it is replaced by
  // U+FFFD, written here as EF BF BD.
  EXPECT_EQ(call("pick_project_icon", Json::object()).value, "/home/u/caf\xEF\xBF\xBD.png");
}

TEST_F(IconTest, CropCommandReadsItsArguments) {
  const fs::path png = dir.path() / "small.png";
  test::write_image(png, 64, 64, 3, [](int x, int y) { return quadrant(x, y, 64, 64); });
  // One size is an integer and the other a float, and both must be read as numbers. The 32 × 32
  // region is exactly the red quadrant.
  Reply r = call("crop_project_icon", {{"path", png.string()}, {"input", {{"sx", 0}, {"sy", 0}, {"sw", 32}, {"sh", 32.0}}}});
  ASSERT_EQ(r.kind, Reply::Kind::Value) << r.error;
  expect_colour(test::decode_data_url(r.value.get<std::string>()).mean(0, 0, 256, 256), kRed, 2);
  // With sh left out, the error has to name the missing field.
  EXPECT_NE(call("crop_project_icon", {{"path", png.string()}, {"input", {{"sx", 0}, {"sy", 0}, {"sw", 1}}}})
                .error.find("sh"),
            std::string::npos);
}

}  // namespace
}  // namespace kv
