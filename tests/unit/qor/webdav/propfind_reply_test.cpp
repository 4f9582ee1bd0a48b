// Reading multistatus replies as servers write them, and as they should not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/qor/webdav/propfind_reply.hpp"

namespace kv::qor {
namespace {

using Names = std::vector<std::string>;

// One response element; `prefix` is the one the reply binds to "DAV:".
std::string response(const std::string& href, bool collection, const std::string& prefix = "D:") {
  // A collection has a `collection` element inside its resourcetype and a plain resource has an
  // empty one; that is the one difference between the two kinds of response here.
  const std::string type = collection ? "<" + prefix + "resourcetype><" + prefix +
                                            "collection/></" + prefix + "resourcetype>"
                                      : "<" + prefix + "resourcetype/>";
  // The href goes in unescaped, so callers pass text that is already XML. The entity tests below
  // rely on this to place `&c;` and `&x;` in a name.
  return "<" + prefix + "response><" + prefix + "href>" + href + "</" + prefix + "href><" + prefix +
         "propstat><" + prefix + "prop>" + type + "</" + prefix + "prop><" + prefix +
         "status>HTTP/1.1 200 OK</" + prefix + "status></" + prefix + "propstat></" + prefix +
         "response>";
}

std::string multistatus(const std::string& responses, const std::string& prefix = "D:") {
  // The prefix carries its colon, which a binding must not have: `lp1:` becomes
  // `xmlns:lp1="DAV:"`. An empty prefix needs its own branch, as it would otherwise give the
  // malformed `xmlns:=`.
  const std::string binding =
      prefix.empty() ? "xmlns=\"DAV:\"" : "xmlns:" + prefix.substr(0, prefix.size() - 1) + "=\"DAV:\"";
  // This declaration is 38 characters plus a line feed. Tests that put their own prologue in front
  // cut it off with `substr(39)`, because XML allows a declaration only at the very start;
  // changing its length means changing those calls.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + prefix + "multistatus " + binding + ">" +
         responses + "</" + prefix + "multistatus>";
}

const std::string kJan1 = "Kelvarion-backup-20240101-080000.zip.enc";
const std::string kJan2 = "Kelvarion-backup-20240102-080000.zip.enc";

// Elements are recognised by the namespace their prefix is bound to, so the spelling of the prefix
// must not matter.
TEST(PropfindReply, ListsPlainResourcesUnderAnyPrefixBoundToDav) {
  struct Case {
    const char* name;
    std::string prefix;
  };
  const Case cases[] = {{"upper-case D", "D:"}, {"lower-case d", "d:"}, {"other", "lp1:"},
                        {"default namespace", ""}};
  for (const Case& c : cases) {
    const std::string body = multistatus(response("/dav/kv/", true, c.prefix) +
                                       response("/dav/kv/" + kJan1, false, c.prefix) +
                                       response("/dav/kv/" + kJan2, false, c.prefix) +
                                       response("/dav/kv/notes.txt", false, c.prefix),
                                   c.prefix);
    // Names come back in the order of the reply, without the folder itself, and `notes.txt` shows
    // that no choice by backup name is made at this stage. The parentheses keep the macro from
    // splitting its arguments at the commas in the braces.
    EXPECT_EQ(parse_propfind_names(body), (Names{kJan1, kJan2, "notes.txt"})) << c.name;
  }
}

// The folder here bears a valid backup name, so only its resourcetype can rule it out.
TEST(PropfindReply, SkipsCollectionsWhateverTheirNames) {
  const std::string body = multistatus(
      response("/dav/kv/", true) + response("/dav/kv/" + kJan1 + "/", true) +
      response("/dav/kv/" + kJan2, false));
  EXPECT_EQ(parse_propfind_names(body), Names{kJan2});
}

TEST(PropfindReply, ReadsHrefsAsXmlText) {
  struct Case {
    const char* name;
    std::string href_element;
    // Empty when the entry must be left out.
    Names names;
  };
  // XML decoding comes before the name is cut out, so `a&amp;b.txt` is listed as `a&b.txt`. An
  // href with nothing but slashes has no last segment and yields no entry, and an href outside the
  // DAV: namespace does not count as one.
  const Case cases[] = {
      {"attributes", "<D:href xml:lang=\"en\" class=\"x\">/dav/a.txt</D:href>", {"a.txt"}},
      {"blanks and line feeds", "<D:href>\n   /dav/a.txt \t\n</D:href>", {"a.txt"}},
      {"entity", "<D:href>/dav/a&amp;b.txt</D:href>", {"a&b.txt"}},
      {"character reference", "<D:href>/dav/&#x4F60;.txt</D:href>", {"你.txt"}},
      {"CDATA", "<D:href><![CDATA[/dav/c.txt]]></D:href>", {"c.txt"}},
      {"absolute URL", "<D:href>https://dav.example/remote.php/dav/a.txt</D:href>", {"a.txt"}},
      {"no slash at all", "<D:href>a.txt</D:href>", {"a.txt"}},
      {"empty", "<D:href></D:href>", {}},
      {"only slashes", "<D:href>///</D:href>", {}},
      {"no namespace", "<href xmlns=\"\">/dav/a.txt</href>", {}},
      {"another namespace", "<x:href xmlns:x=\"urn:other\">/dav/a.txt</x:href>", {}},
  };
  for (const Case& c : cases) {
    // The rest of the response is that of a plain resource, so a missing name can only be due to
    // the href.
    const std::string body = multistatus("<D:response>" + c.href_element +
                                         "<D:propstat><D:prop><D:resourcetype/></D:prop>"
                                         "</D:propstat></D:response>");
    EXPECT_EQ(parse_propfind_names(body), c.names) << c.name;
  }
}

TEST(PropfindReply, DecodesPercentEscapesOfTheLastSegment) {
  struct Case {
    const char* href;
    const char* name;  // "" when the entry is left out
  };
  // Escapes are decoded once: `%2541` becomes `%41`, not `A`. A malformed or cut-off escape stays
  // as written. Blanks and closing slashes go before the cut, so `/dav%2Fkv/` has the last segment
  // `dav%2Fkv` and gives `dav/kv`; a name can therefore contain a slash. In `%C3%28` the first
  // byte lacks its continuation and is replaced, while `%28` remains a plain parenthesis.
  const Case cases[] = {
      {"/dav/Kelvarion%2Dbackup%2D20240101%2D080000.zip.enc", "Kelvarion-backup-20240101-080000.zip.enc"},
      {"/dav/a%20b.txt", "a b.txt"},
      {"/dav/%e4%bd%a0.txt", "你.txt"},
      {"/dav/%ZZ.txt", "%ZZ.txt"},
      {"/dav/a%4", "a%4"},
      {"/dav/a%", "a%"},
      {"/dav/100%25", "100%"},
      {"/dav/%2541", "%41"},
      // Cut at the last "/" before decoding: an escaped slash stays in.
      {"/dav/a%2Fb.txt", "a/b.txt"},
      {"/dav%2Fkv/", "dav/kv"},
      // Bytes that are no UTF-8 are listed all the same, each broken
      // sequence as U+FFFD.
      {"/dav/%FF.txt", "\uFFFD.txt"},
      {"/dav/%C3%28", "\uFFFD("},
      {"/dav/%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},
      {"/dav/Kelvarion-backup-%FF.zip.enc", "Kelvarion-backup-\uFFFD.zip.enc"},
      {"  /dav/x.txt//  ", "x.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(href_name(c.href), c.name) << c.href;

  // The same through the whole parser: a name with a broken byte neither drops its own entry nor
  // the one after it.
  const std::string body = multistatus(response("/dav/%FF.zip.enc", false) +
                                       response("/dav/" + kJan1, false));
  EXPECT_EQ(parse_propfind_names(body), (Names{"\uFFFD.zip.enc", kJan1}));
}

TEST(PropfindReply, RefusesDocumentTypesInsteadOfExpandingThem) {
  // A thousand-fold entity nested three times would be a billion bytes.
  const std::string laughs =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE D:multistatus [\n"
      "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "]>\n" +
      multistatus(response("/dav/&c;.zip.enc", false)).substr(39);
  // The reply is given up as a whole: the entry is not even listed under its unexpanded name.
  EXPECT_EQ(parse_propfind_names(laughs), Names{});
  // An external entity would bring the text of a local file into a name.
  const std::string external =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE D:multistatus [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n" +
      multistatus(response("/dav/&x;", false)).substr(39);
  EXPECT_EQ(parse_propfind_names(external), Names{});
}

TEST(PropfindReply, KeepsWhatCameBeforeAFault) {
  const std::string whole = multistatus(response("/dav/a.txt", false) + response("/dav/b.txt", false));
  // Cut inside the second response: only the first is complete.
  const std::string cut = whole.substr(0, whole.find("b.txt"));
  // The cut leaves an href of `/dav/`, which would read as the name `dav` if an entry counted
  // before its response was closed.
  EXPECT_EQ(parse_propfind_names(cut), Names{"a.txt"});
  EXPECT_EQ(parse_propfind_names(""), Names{});
  EXPECT_EQ(parse_propfind_names("not xml at all"), Names{});
  // A sign-in page can be well-formed and still hold no DAV: element, so it reads as an empty
  // listing and not as an error.
  EXPECT_EQ(parse_propfind_names("<html><body>Sign in</body></html>"), Names{});
  // A stray byte that is no UTF-8 elsewhere in the reply costs nothing.
  const std::string latin1 = multistatus(
      "<D:response><D:href>/dav/a.txt</D:href><D:propstat><D:prop><D:displayname>caf\xE9"
      "</D:displayname><D:resourcetype/></D:prop></D:propstat></D:response>");
  // A lone `\xE9` begins a three-byte sequence in UTF-8 that the following `<` breaks off. The
  // fault lies in a property that is not read for the name, and the entry survives it.
  EXPECT_EQ(parse_propfind_names(latin1), Names{"a.txt"});
}

TEST(PropfindReply, ReadsTheDeclaredEncodingAsUtf8) {
  // The bytes decide, not the declaration.
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
      "<D:multistatus xmlns:D=\"DAV:\">" + response("/dav/\xE4\xBD\xA0.txt", false) + "</D:multistatus>";
  // The three bytes E4 BD A0 are one character in UTF-8; taken as the declared iso-8859-1 they
  // would become three.
  EXPECT_EQ(parse_propfind_names(body), Names{"你.txt"});
}

}  // namespace
}  // namespace kv::qor
