/*
 * Unpacks the raw data of one ZIP entry in memory, choosing a decoder by the entry's method
 * number. decode_raw_entry is the way in, and raw_decoder_handles tells beforehand whether a
 * method is known. Each decoder refuses output longer than limit, and failures reported by the
 * libraries or by inflate64 are turned into a CodecError that is either TooLarge or Damaged. No
 * state is kept between calls.
 */
#include "src/formats/zip_codecs.hpp"

#include <libdeflate.h>
#include <lzma.h>
#include <zstd.h>

#include <cstdint>
#include <memory>

#include "src/formats/deflate64.hpp"

namespace kv {
namespace {

// ZIP method numbers. One added here must also go into raw_decoder_handles and the switch in
// decode_raw_entry, which have to agree.
constexpr int kMethodDeflate = 8;
constexpr int kMethodDeflate64 = 9;
constexpr int kMethodLzma = 14;
constexpr int kMethodZstd = 93;
constexpr int kMethodXz = 95;

// Dictionaries larger than this are refused rather than allocated.
constexpr std::uint64_t kLzmaMemoryLimit = 512ull << 20;

[[noreturn]] void too_large() {
  throw CodecError(CodecError::Kind::TooLarge, "unpacked data is larger than declared");
}

[[noreturn]] void damaged(const std::string& what) {
  throw CodecError(CodecError::Kind::Damaged, what);
}

std::string lzma_message(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "LZMA: out of memory";
    case LZMA_MEMLIMIT_ERROR: return "LZMA: dictionary too large";
    case LZMA_FORMAT_ERROR: return "LZMA: unknown format";
    case LZMA_OPTIONS_ERROR: return "LZMA: unsupported options";
    case LZMA_DATA_ERROR: return "LZMA: corrupt data";
    case LZMA_BUF_ERROR: return "LZMA: data ends early";
    default: return "LZMA: decoder error " + std::to_string(static_cast<int>(ret));
  }
}

// Runs an initialised liblzma stream over the whole input.
std::string run_lzma(lzma_stream& strm, std::string_view in, size_t limit) {
  // The caller has initialised the stream; from here the guard calls lzma_end on each way out,
  // exceptions included.
  std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&strm, lzma_end);
  std::string out;
  char buf[64 * 1024];
  strm.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
  strm.avail_in = in.size();
  for (;;) {
    strm.next_out = reinterpret_cast<std::uint8_t*>(buf);
    strm.avail_out = sizeof buf;
    // LZMA_FINISH is right from the first call because the whole input is already in next_in; the
    // loop only drains output, 64 KiB at a time.
    lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    size_t produced = sizeof buf - strm.avail_out;
    // Checked before appending, so out does not grow past limit; output of exactly limit bytes is
    // accepted.
    if (out.size() + produced > limit) too_large();
    out.append(buf, produced);
    if (ret == LZMA_STREAM_END) return out;
    if (ret != LZMA_OK) damaged(lzma_message(ret));
    // The decoder wants more input and none is left, so without this test a cut-off stream would
    // not be told from one still making progress.
    if (produced == 0 && strm.avail_in == 0) damaged(lzma_message(LZMA_BUF_ERROR));
  }
}

// ZIP's LZMA framing: two version bytes, a 16-bit properties size, the
// properties, then the raw stream. It becomes the classic .lzma header
// (properties and the 64-bit unpacked size) in front of the raw stream.
std::string decode_lzma(std::string_view in, size_t expected_size, size_t limit) {
  if (in.size() < 4) damaged(lzma_message(LZMA_BUF_ERROR));
  // The size is little-endian, so bytes 05 00 mean 5, the only length the .lzma header has room
  // for.
  size_t props_size = static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
  if (props_size != 5 || in.size() < 4 + props_size) damaged(lzma_message(LZMA_OPTIONS_ERROR));
  std::string framed(in.substr(4, 5));
  std::uint64_t size = expected_size;
  // Writes the size low byte first: 300 becomes 2C 01 and six zero bytes. With the five property
  // bytes this makes the 13-byte header; the raw stream starts at offset 9, after 4 bytes of
  // framing and 5 of properties.
  for (int k = 0; k < 8; ++k) framed += static_cast<char>((size >> (8 * k)) & 0xFF);
  framed.append(in.substr(9));
  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_alone_decoder(&strm, kLzmaMemoryLimit);
  if (ret != LZMA_OK) damaged(lzma_message(ret));
  return run_lzma(strm, framed, limit);
}

std::string decode_xz(std::string_view in, size_t limit) {
  lzma_stream strm = LZMA_STREAM_INIT;
  // With flags of 0 the decoder stops after the first .xz stream. A dictionary needing more than
  // the memory limit ends as a Damaged error.
  lzma_ret ret = lzma_stream_decoder(&strm, kLzmaMemoryLimit, 0);
  if (ret != LZMA_OK) damaged(lzma_message(ret));
  return run_lzma(strm, in, limit);
}

std::string decode_deflate(std::string_view in, size_t limit) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!d) damaged("Deflate: out of memory");
  // libdeflate works on whole buffers and cannot grow one, so limit bytes are allocated up front
  // and trimmed afterwards. Callers pay for limit, not for the real size.
  std::string out(limit, '\0');
  size_t produced = 0;
  switch (libdeflate_deflate_decompress(d.get(), in.data(), in.size(), out.data(), out.size(),
                                        &produced)) {
    case LIBDEFLATE_SUCCESS: break;
    case LIBDEFLATE_INSUFFICIENT_SPACE: too_large();
    default: damaged("Compressed data invalid");
  }
  out.resize(produced);
  return out;
}

std::string decode_zstd(std::string_view in, size_t limit) {
  std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!ctx) damaged("Zstandard: out of memory");
  std::string out;
  char buf[64 * 1024];
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  // Starting at 1 makes empty input enter the loop and fail as cut off instead of returning an
  // empty result.
  size_t pending = 1;  // nonzero while a frame is unfinished
  while (input.pos < input.size || pending != 0) {
    ZSTD_outBuffer output{buf, sizeof buf, 0};
    size_t before = input.pos;
    // Returns 0 once a frame is complete and flushed. If input remains, the loop goes on, so
    // several frames in a row are joined into one output.
    pending = ZSTD_decompressStream(ctx.get(), &output, &input);
    if (ZSTD_isError(pending)) damaged(std::string("Zstandard: ") + ZSTD_getErrorName(pending));
    if (out.size() + output.pos > limit) too_large();
    out.append(buf, output.pos);
    if (pending != 0 && input.pos == input.size && input.pos == before && output.pos == 0)
      damaged("Zstandard: data ends early");
  }
  return out;
}

}  // namespace

bool raw_decoder_handles(int method) {
  return method == kMethodDeflate || method == kMethodDeflate64 || method == kMethodLzma ||
         method == kMethodZstd || method == kMethodXz;
}

std::string decode_raw_entry(int method, std::string_view compressed, size_t expected_size,
                             size_t limit) {
  switch (method) {
    case kMethodDeflate: return decode_deflate(compressed, limit);
    case kMethodLzma: return decode_lzma(compressed, expected_size, limit);
    case kMethodXz: return decode_xz(compressed, limit);
    case kMethodZstd: return decode_zstd(compressed, limit);
    case kMethodDeflate64: {
      // inflate64 reports through its result instead of throwing, so its two kinds of failure are
      // mapped here to the same errors as the others.
      auto out = inflate64(compressed, limit);
      if (!out.ok) {
        if (out.too_large) too_large();
        damaged("Deflate64: " + out.error);
      }
      return std::move(out.data);
    }
    default: damaged("unsupported compression method " + std::to_string(method));
  }
}

}  // namespace kv
