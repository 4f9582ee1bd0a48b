/*
 * Decompresses a raw Deflate64 stream held whole in memory. Inflater::run takes block after block
 * until the one marked last; a Huffman block gets its two codes, then codes() turns symbols into
 * literal bytes or copies from out_, which is both the result and the window that distances reach
 * back into. The bit position carries over between blocks. Format errors and a passed limit are
 * thrown as Failure, which inflate64 turns into result fields.
 */
#include "src/formats/deflate64.hpp"

#include <array>
#include <cstdint>

namespace kv {
namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxLitLen = 288;
constexpr int kMaxDist = 32;

// Entry i belongs to symbol 257 + i, and the extra bits are added to the base. Symbol 285 differs
// from plain Deflate: base 3 with 16 extra bits, so up to 3 + 65535 = 65538.
constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Plain Deflate stops at entry 29. The last one here reaches 49153 + 16383 = 65536, the full 64
// KiB window.
constexpr std::array<std::uint32_t, 32> kDistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

struct Failure {
  bool too_large;
  const char* what;
};

// A canonical Huffman code: how many codes of each length, and the symbols
// ordered by code.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, kMaxLitLen> symbol{};

  // Lengths alone fix the code: shorter codes come first, equal lengths go by symbol. Lengths 2,
  // 1, 3, 3 for symbols 0 to 3 give the symbol order 1, 0, 2, 3 and the codes 10, 0, 110, 111.
  void build(const std::uint8_t* lengths, int n) {
    count.fill(0);
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    // Counts the codes still free at each length. Some left over at the end is accepted, so
    // decode() can meet bits that match no symbol.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left = (left << 1) - count[len];
      if (left < 0) throw Failure{false, "over-subscribed code lengths"};
    }
    std::array<std::uint16_t, kMaxBits + 1> offset{};
    for (int len = 1; len < kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
    for (int s = 0; s < n; ++s)
      if (lengths[s] != 0) symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    count[0] = 0;
  }
};

class Inflater {
 public:
  Inflater(std::string_view in, size_t limit, std::string& out) : in_(in), limit_(limit), out_(out) {}

  void run() {
    bool last;
    do {
      last = bits(1) == 1;
      switch (bits(2)) {
        case 0: stored(); break;
        case 1: fixed(); break;
        case 2: dynamic(); break;
        default: throw Failure{false, "invalid block type"};
      }
    } while (!last);
  }

 private:
  // Takes bits lowest first and loads a byte only when short, so fewer than 8 bits stay behind
  // after a call. stored() relies on this when it drops the buffer. A need of 0 gives 0.
  std::uint32_t bits(int need) {
    while (count_ < need) {
      if (pos_ >= in_.size()) throw Failure{false, "unexpected end of data"};
      buf_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_++])) << count_;
      count_ += 8;
    }
    std::uint32_t v = static_cast<std::uint32_t>(buf_ & ((1ull << need) - 1));
    buf_ >>= need;
    count_ -= need;
    return v;
  }

  // Huffman codes arrive highest bit first, hence one bit at a time. `first` is the lowest code of
  // the current length and `index` its place in `symbol`. With the lengths from build(), bits 1,
  // 1, 0 reach length 3 with code 6, first 6 and index 2, which is symbol 2.
  int decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= static_cast<int>(bits(1));
      int n = h.count[len];
      if (code - n < first) return h.symbol[index + (code - first)];
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    throw Failure{false, "invalid code"};
  }

  // Allocates nothing; output of exactly limit_ bytes still passes.
  void reserve(size_t n) {
    if (out_.size() + n > limit_) throw Failure{true, "output too large"};
  }

  void stored() {
    buf_ = 0;  // the rest of the current byte is padding
    count_ = 0;
    if (pos_ + 4 > in_.size()) throw Failure{false, "unexpected end of data"};
    auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(in_[k])); };
    unsigned len = byte(pos_) | (byte(pos_ + 1) << 8);
    unsigned nlen = byte(pos_ + 2) | (byte(pos_ + 3) << 8);
    pos_ += 4;
    // The length is followed by its complement: 5 is stored as 05 00 FA FF.
    if (len != (~nlen & 0xFFFF)) throw Failure{false, "stored block length mismatch"};
    if (pos_ + len > in_.size()) throw Failure{false, "unexpected end of data"};
    reserve(len);
    out_.append(in_.substr(pos_, len));
    pos_ += len;
  }

  void codes(const Huffman& lit, const Huffman& dist) {
    for (;;) {
      int sym = decode(lit);
      if (sym < 256) {
        reserve(1);
        out_ += static_cast<char>(sym);
        continue;
      }
      if (sym == 256) return;
      sym -= 257;
      // The fixed code also has symbols 286 and 287, which stand for no length and end here as 29
      // and 30.
      if (sym >= 29) throw Failure{false, "invalid length code"};
      size_t len = kLengthBase[sym] + bits(kLengthExtra[sym]);
      int dsym = decode(dist);
      if (dsym >= kMaxDist) throw Failure{false, "invalid distance code"};
      size_t d = kDistBase[dsym] + bits(kDistExtra[dsym]);
      // Checked against the whole output, so a copy may reach into earlier blocks. Distance 1 with
      // length 4 repeats the last byte four times.
      if (d > out_.size()) throw Failure{false, "distance too far back"};
      reserve(len);
      size_t from = out_.size() - d;
      // Overlapping copies repeat the recent bytes, so copy one at a time.
      for (size_t k = 0; k < len; ++k) out_ += out_[from + k];
    }
  }

  void fixed() {
    // Built on first use, then shared by later calls.
    static const auto tables = [] {
      std::array<std::uint8_t, kMaxLitLen + kMaxDist> lengths{};
      int s = 0;
      for (; s < 144; ++s) lengths[s] = 8;
      for (; s < 256; ++s) lengths[s] = 9;
      for (; s < 280; ++s) lengths[s] = 7;
      for (; s < kMaxLitLen; ++s) lengths[s] = 8;
      for (; s < kMaxLitLen + kMaxDist; ++s) lengths[s] = 5;
      std::pair<Huffman, Huffman> t;
      t.first.build(lengths.data(), kMaxLitLen);
      t.second.build(lengths.data() + kMaxLitLen, kMaxDist);
      return t;
    }();
    codes(tables.first, tables.second);
  }

  void dynamic() {
    static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                            11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nlen = static_cast<int>(bits(5)) + 257;
    int ndist = static_cast<int>(bits(5)) + 1;
    int ncode = static_cast<int>(bits(4)) + 4;
    if (nlen > 286) throw Failure{false, "too many length codes"};
    std::array<std::uint8_t, kMaxLitLen + kMaxDist> lengths{};
    for (int k = 0; k < ncode; ++k) lengths[kOrder[k]] = static_cast<std::uint8_t>(bits(3));
    Huffman lencode;
    // lencode keeps its own tables, so the loop can write over `lengths` from the start. Literal
    // and distance lengths form one sequence, and a repeat may run from one into the other; they
    // are split only after the loop.
    lencode.build(lengths.data(), 19);
    int index = 0;
    while (index < nlen + ndist) {
      int sym = decode(lencode);
      if (sym < 16) {
        lengths[index++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      std::uint8_t value = 0;
      int repeat;
      if (sym == 16) {
        if (index == 0) throw Failure{false, "repeat with no first length"};
        value = lengths[index - 1];
        repeat = 3 + static_cast<int>(bits(2));
      } else if (sym == 17) {
        repeat = 3 + static_cast<int>(bits(3));
      } else {
        repeat = 11 + static_cast<int>(bits(7));
      }
      if (index + repeat > nlen + ndist) throw Failure{false, "too many lengths"};
      while (repeat-- > 0) lengths[index++] = value;
    }
    // Without symbol 256, codes() could end only in an error.
    if (lengths[256] == 0) throw Failure{false, "no end-of-block code"};
    Huffman lit, dist;
    lit.build(lengths.data(), nlen);
    dist.build(lengths.data() + nlen, ndist);
    codes(lit, dist);
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::uint64_t buf_ = 0;
  int count_ = 0;
  size_t limit_;
  std::string& out_;
};

}  // namespace

// Bytes after the last block are not looked at. On failure the partial output is dropped.
Inflate64Result inflate64(std::string_view compressed, size_t limit) {
  Inflate64Result result;
  try {
    Inflater(compressed, limit, result.data).run();
    result.ok = true;
  } catch (const Failure& f) {
    result.too_large = f.too_large;
    result.error = f.what;
    result.data.clear();
  }
  return result;
}

}  // namespace kv
