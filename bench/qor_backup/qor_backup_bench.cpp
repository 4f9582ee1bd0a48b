// Sealing and opening a backup archive, beside a bare OpenSSL EVP loop of
// AES-256-GCM over the same bytes: once into a new buffer per call, as the
// cipher makes one for every file, and once into a buffer kept for the run,
// the floor any implementation on this library stands on. Read the ratio of
// BM_EncryptBackup to BM_BareEvpAes256Gcm of one size: it is the cost of the
// file layout and the fresh nonce. For a second reading,
// `openssl speed -evp aes-256-gcm` gives the library's own figure.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "src/qor/backup_cipher/backup_cipher.hpp"

namespace {

using kv::qor::Key32;

Key32 bench_key() {
  Key32 key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 13 + 1);
  return key;
}

// Bytes that look like a compressed archive: no pattern to exploit.
std::string archive_of(size_t size) {
  std::mt19937_64 rng(42);
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t word = rng();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

void BM_EncryptBackup(benchmark::State& state) {
  const Key32 key = bench_key();
  const std::string archive = archive_of(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string file = kv::qor::encrypt_backup(key, archive);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DecryptBackup(benchmark::State& state) {
  const Key32 key = bench_key();
  const std::string file = kv::qor::encrypt_backup(key, archive_of(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    std::string archive = kv::qor::decrypt_backup(key, file);
    benchmark::DoNotOptimize(archive.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The bare library over the same bytes: one EVP pass into a new buffer of
// the file's size, as every call of the program's cipher makes one.
void BM_BareEvpAes256Gcm(benchmark::State& state) {
  const Key32 key = bench_key();
  const std::string archive = archive_of(static_cast<size_t>(state.range(0)));
  const unsigned char nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  const auto* in = reinterpret_cast<const unsigned char*>(archive.data());
  for (auto _ : state) {
    std::string out(12 + archive.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + 12;
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), o, &len, in, static_cast<int>(archive.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), o + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, o + archive.size()) == 1;
    if (!ok) state.SkipWithError("EVP failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The floor: the same pass into one buffer kept for the whole run, so no
// page of it is ever new.
void BM_BareEvpAes256GcmReusedBuffer(benchmark::State& state) {
  const Key32 key = bench_key();
  const std::string archive = archive_of(static_cast<size_t>(state.range(0)));
  std::string out(archive.size() + 16, '\0');
  const unsigned char nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const auto* in = reinterpret_cast<const unsigned char*>(archive.data());
  for (auto _ : state) {
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), o, &len, in, static_cast<int>(archive.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), o + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, o + archive.size()) == 1;
    if (!ok) state.SkipWithError("EVP failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A few MiB is what years of use make of a store; 64 MiB is a generous one.
#define KV_SIZES ->Arg(1 << 20)->Arg(8 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_EncryptBackup) KV_SIZES;
BENCHMARK(BM_DecryptBackup) KV_SIZES;
BENCHMARK(BM_BareEvpAes256Gcm) KV_SIZES;
BENCHMARK(BM_BareEvpAes256GcmReusedBuffer) KV_SIZES;

}  // namespace

BENCHMARK_MAIN();
