/*
 * Answers the web view's requests for the app's scheme. WebKit calls `serve` with the asset list
 * given at registration; it checks the origin, looks up the path, unpacks the asset and passes the
 * text to `respond`, or ends the request with a not-found error. The list travels as a bare
 * pointer and lookups return pointers into it, so it must stay in place and unchanged while
 * requests can arrive.
 */
#include "platform/linux/asset_server.hpp"

#include <brotli/decode.h>


namespace kv::shell {
namespace {

// Hands `text` to WebKit without copying it: the bytes own the string.
void respond(WebKitURISchemeRequest* request, std::string text, const char* mime,
             SoupMessageHeaders* headers) {
  // WebKit may read the stream after this function returns, so the text moves to the heap. The
  // data pointer is taken after the move, since a short string keeps its characters inside the
  // object itself.
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // taken over
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only the local references. The response still holds the stream and the stream the
  // bytes, so the string is deleted when the last of them lets go.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const std::vector<app::Asset>*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // Stays null for a foreign origin as well as for an unknown path; both end in the same error
  // below.
  const app::Asset* asset = nullptr;
  if (is_app_uri(uri)) {
    // The path, less any query or fragment.
    std::string_view path = uri.substr(std::string_view(kAppOrigin).size());
    path = path.substr(0, path.find_first_of("?#"));
    asset = find_asset(assets, path);
  }
  // An asset that fails to unpack is reported as not found too. An empty but valid one still
  // counts as a body.
  std::optional<std::string> body = asset ? brotli_decompress(asset->brotli) : std::nullopt;
  if (!body) {
    // The view is printed with its explicit length, as "%.*s" needs no terminator.
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %.*s",
                                static_cast<int>(uri.size()), uri.data());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string mime(app::mime_type_for(asset->path));
  respond(request, std::move(*body), mime.c_str(), response_headers());
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  std::string_view origin = kAppOrigin;
  if (uri.substr(0, origin.size()) != origin) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/';
}

std::string app_url(std::string_view page) { return std::string(kAppOrigin) + "/" + std::string(page); }

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  size_t avail_in = compressed.size();
  auto* next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  BrotliDecoderResult result;
  // Each pass yields up to 64 KiB, and the decoder advances the input pointer and count itself. An
  // output of 100,000 bytes arrives as 65,536 and then 34,464. A truncated stream asks for more
  // input, which ends the loop without success.
  do {
    uint8_t buf[1 << 16];
    size_t avail_out = sizeof(buf);
    uint8_t* next_out = buf;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof(buf) - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Bytes left over after a complete stream also make the data invalid.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

// A new set on each call, because `respond` gives it away to the response.
SoupMessageHeaders* response_headers() {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kPagePolicy);
  return headers;
}

const app::Asset* find_asset(const std::vector<app::Asset>& assets, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : assets)
    if (asset.path == path) return &asset;
  return nullptr;
}

void register_app_scheme(WebKitWebContext* context, const std::vector<app::Asset>& assets) {
  // The cast only fits the untyped parameter; `serve` reads the list as const again. The null
  // destroy callback leaves ownership with the caller.
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         const_cast<std::vector<app::Asset>*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure context, so the page has the same APIs as over https.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
}

}  // namespace kv::shell
