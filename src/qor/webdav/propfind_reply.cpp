#include "src/qor/webdav/propfind_reply.hpp"

#include <expat.h>

#include <memory>
#include <new>
#include <type_traits>

#include "src/core/text.hpp"
#include "src/core/utf8.hpp"

namespace kv::qor {
namespace {

// Expat joins a namespace and a local name with this character, which can
// stand in neither.
constexpr char kSeparator = ' ';
constexpr std::string_view kResponse = "DAV: response";
constexpr std::string_view kHref = "DAV: href";
constexpr std::string_view kResourceType = "DAV: resourcetype";
constexpr std::string_view kCollection = "DAV: collection";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// The reading state: where in the tree the parser stands, and what the
// response being read has shown so far.
struct Reading {
  XML_Parser parser = nullptr;
  std::vector<std::string> names;
  int depth = 0;
  int response_depth = -1;  // depth of the open DAV:response, -1 outside one
  int href_depth = -1;      // depth of an open DAV:href child of it
  int resourcetype_depth = -1;
  bool collection = false;
  std::string href_text;
  std::vector<std::string> hrefs;  // of the open response
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
  auto* r = static_cast<Reading*>(data);
  const std::string_view element(name);
  ++r->depth;
  if (r->response_depth < 0) {
    if (element == kResponse) {
      r->response_depth = r->depth;
      r->collection = false;
      r->hrefs.clear();
    }
    return;
  }
  if (element == kHref && r->depth == r->response_depth + 1) {
    r->href_depth = r->depth;
    r->href_text.clear();
  } else if (element == kResourceType && r->resourcetype_depth < 0) {
    r->resourcetype_depth = r->depth;
  } else if (element == kCollection && r->resourcetype_depth >= 0) {
    r->collection = true;
  }
}

void XMLCALL on_end(void* data, const XML_Char*) {
  auto* r = static_cast<Reading*>(data);
  if (r->depth == r->href_depth) {
    r->hrefs.push_back(std::move(r->href_text));
    r->href_text.clear();
    r->href_depth = -1;
  } else if (r->depth == r->resourcetype_depth) {
    r->resourcetype_depth = -1;
  } else if (r->depth == r->response_depth) {
    if (!r->collection) {
      for (const std::string& href : r->hrefs) {
        std::string name = href_name(href);
        if (!name.empty()) r->names.push_back(std::move(name));
      }
    }
    r->response_depth = -1;
  }
  --r->depth;
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  auto* r = static_cast<Reading*>(data);
  if (r->href_depth >= 0) r->href_text.append(text, static_cast<size_t>(length));
}

// A reply has no business declaring a document type; one that does could
// only mean to make entities expand, so the reading ends there.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<Reading*>(data)->parser, XML_FALSE);
}

using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

}  // namespace

std::string href_name(std::string_view href) {
  std::string text = trim_unicode(href);
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  const std::string_view segment =
      slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
  return utf8::decode_lossy(percent_decode(segment));
}

std::vector<std::string> parse_propfind_names(std::string_view body) {
  const std::string text = utf8::decode_lossy(body);
  // The encoding given here overrides whatever the reply declares.
  Parser parser(XML_ParserCreateNS("UTF-8", kSeparator), &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  Reading reading;
  reading.parser = parser.get();
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // Fed in pieces, since Expat counts lengths in int.
  constexpr size_t kPiece = 1 << 20;
  std::string_view rest(text);
  do {
    const std::string_view piece = rest.substr(0, kPiece);
    rest.remove_prefix(piece.size());
    if (XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()), rest.empty()) !=
        XML_STATUS_OK)
      break;
  } while (!rest.empty());
  return std::move(reading.names);
}

}  // namespace kv::qor
