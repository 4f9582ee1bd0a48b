// The account's two costly steps, each beside the bare work underneath it.
//
// Key derivation: derive_key (hex salt read, Argon2id with the account's
// costs) beside one argon2id_hash_raw call of the reference library with the
// same costs and salt bytes. Read BM_DeriveKey / BM_BareArgon2id.
//
// Sign-in: the account client's POST /auth/login to the account-service
// stand-in on loopback (request record written, strict reply read) beside a
// bare libcurl POST of the same body to the same stand-in, a new handle and
// connection each time as the client makes. Read BM_LoginCall / BM_BarePost.
// BM_PasswordSignIn is the whole sign-in command (salts, derivation, login,
// session saved) for comparison with two bare requests and one derivation.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/linux/ports/linux_ports.hpp"
#include "src/commands/qor_account/login_command.hpp"
#include "src/qor/client/account_calls.hpp"
#include "src/qor/crypto/encoding.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/engine.hpp"
#include "tests/standins/qor_standin.hpp"
#include "tests/support/qor/qor_fixture.hpp"

namespace {

using kv::qor::Key32;

// The account's costs of Argon2id: 19 MiB, two passes, one lane.
constexpr uint32_t kMemoryKib = 19456;
constexpr uint32_t kPasses = 2;
constexpr uint32_t kLanes = 1;

const std::string kPassword = "correct horse battery staple";
const std::string kSaltHex = "00112233445566778899aabbccddeeff";
const std::string kEmail = "bench@example.com";

void BM_DeriveKey(benchmark::State& state) {
  for (auto _ : state) {
    Key32 key = kv::qor::derive_key(kPassword, kSaltHex);
    benchmark::DoNotOptimize(key.data());
  }
}

void BM_BareArgon2id(benchmark::State& state) {
  const std::string salt = kv::qor::from_hex(kSaltHex);
  for (auto _ : state) {
    Key32 key{};
    if (argon2id_hash_raw(kPasses, kMemoryKib, kLanes, kPassword.data(), kPassword.size(), salt.data(),
                          salt.size(), key.data(), key.size()) != ARGON2_OK)
      state.SkipWithError("argon2id failed");
    benchmark::DoNotOptimize(key.data());
  }
}

// One stand-in for the run, with the account in place so every sign-in is
// a successful one.
struct Service {
  kv::test::QorStandin standin;
  std::string auth_key;
  std::string salt2 = "ffeeddccbbaa99887766554433221100";

  Service() { auth_key = kv::qor::hmac_sha256_hex(kv::qor::derive_key(kPassword, kSaltHex), salt2); }

  // The stand-in keeps every token and request it saw, and grows slower as
  // they pile up: each benchmark starts it afresh, so none meets a busier
  // service than the one beside it.
  void fresh() {
    standin.reset();
    standin.put_account({{"email", kEmail}, {"auth_key", auth_key}, {"salt1", kSaltHex},
                         {"salt2", salt2}, {"e2e", false}});
  }
};

Service& fresh_service() {
  static Service s;
  s.fresh();
  return s;
}

kv::qor::LoginRequest login_request(const Service& s) {
  return {kEmail, s.auth_key, "bench-device", "bench host", "desktop"};
}

void BM_LoginCall(benchmark::State& state) {
  const Service& s = fresh_service();
  const kv::qor::ApiClient client(s.standin.base_url(),
                                  std::make_shared<const kv::http::Client>(kv::qor::account_http_options()));
  const kv::qor::LoginRequest request = login_request(s);
  for (auto _ : state) {
    kv::qor::LoginResponse reply = kv::qor::api_login(client, request);
    benchmark::DoNotOptimize(reply.access_token.data());
  }
}

size_t keep_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_BarePost(benchmark::State& state) {
  const Service& s = fresh_service();
  const std::string url = s.standin.base_url() + "/auth/login";
  const std::string body = kv::qor::to_json(login_request(s)).dump();
  for (auto _ : state) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK) state.SkipWithError("POST failed");
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (status != 200) state.SkipWithError("the stand-in refused the sign-in");
    benchmark::DoNotOptimize(reply.data());
  }
}

// The session is sealed with a key file in a private folder of the run, as
// on a computer without a keyring, and saved there after every sign-in.
void BM_PasswordSignIn(benchmark::State& state) {
  kv::platform::install_linux_ports();
  const kv::test::QorHome home;
  kv::qor::EngineOptions options;
  options.default_server_url = fresh_service().standin.base_url();
  kv::qor::QorEngine engine(home.session_file(), options);
  for (auto _ : state) kv::qor::qor_login(engine, kEmail, kPassword);
}

BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareArgon2id)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasswordSignIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
