/*
 * Checks reading XML by path, the offsets of parse errors, and writing. The readers start from a
 * node and follow child names separated by slashes; a missing step gives an empty text or the
 * integer fallback. The document object is built on pugixml, so tests can also use that library's
 * nodes directly to build one.
 */
#include "runtime/text/xml.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The number elements cover different cases for the integer reader: spaces around the digits,
// letters, a negative value and a fraction. The CDATA section holds a bare "&", which would
// otherwise have to be escaped.
constexpr const char* kUpdateDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<update kind="android">
  <versionNumber> 21 </versionNumber>
  <versionNumberiOS>abc</versionNumberiOS>
  <versionURLSet>-3</versionURLSet>
  <versionURLSetiOS>1.5</versionURLSetiOS>
  <urlSet><![CDATA[https://h/apk/QuonURLSet.json?a=1&b=2]]></urlSet>
  <performerURLType>nira &amp; tavi</performerURLType>
  <nested><item id="x1">first</item><item id="x2">second</item></nested>
</update>)";

TEST(Xml, ReadsTextsAttributesAndIntegersByPath) {
  auto parsed = rt::text::parseXml(kUpdateDocument);
  ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
  // A pugixml node is only a handle into its document, so parsed has to outlive root.
  const pugi::xml_node root = parsed->root();
  EXPECT_STREQ(root.name(), "update");

  EXPECT_EQ(rt::text::xmlText(root, "urlSet"), "https://h/apk/QuonURLSet.json?a=1&b=2");
  EXPECT_EQ(rt::text::xmlText(root, "performerURLType"), "nira & tavi");
  // Where several children share a name, the path takes the first one.
  EXPECT_EQ(rt::text::xmlText(root, "nested/item"), "first");
  EXPECT_EQ(rt::text::xmlText(root, "missing"), "");
  EXPECT_EQ(rt::text::xmlText(root, "nested/missing/deeper"), "");
  // An empty path means the starting node itself.
  EXPECT_EQ(rt::text::xmlAttribute(root, "", "kind"), "android");
  EXPECT_EQ(rt::text::xmlAttribute(root, "nested/item", "id"), "x1");
  EXPECT_EQ(rt::text::xmlAttribute(root, "nested/item", "missing"), "");
  EXPECT_EQ(rt::text::xmlAttribute(root, "missing", "id"), "");

  EXPECT_EQ(rt::text::xmlInt(root, "versionNumber"), 21);
  EXPECT_EQ(rt::text::xmlInt(root, "versionURLSet"), -3);
  EXPECT_EQ(rt::text::xmlInt(root, "versionNumberiOS"), 0);
  // The whole text must be an integer: 1.5 gives the fallback and is not cut to 1, unlike in the
  // JSON reader.
  EXPECT_EQ(rt::text::xmlInt(root, "versionURLSetiOS", 9), 9);
  EXPECT_EQ(rt::text::xmlInt(root, "missing", 5), 5);
  EXPECT_EQ(rt::text::xmlInt(root, "nested"), 0);  // element without own text
}

struct BadCase {
  const char* name;
  std::string text;
  std::size_t offset;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class XmlRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(XmlRefuses, BadInputGivesAnErrorAtItsOffset) {
  auto parsed = rt::text::parseXml(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().offset, GetParam().offset) << parsed.error().describe();
}

// The mismatched end tag is reported at its name, so "<a><b></a>" gives 8 and not 6, where the tag
// opens. An unquoted attribute value is reported where the value starts, at 5.
INSTANTIATE_TEST_SUITE_P(Table, XmlRefuses,
                         ::testing::Values(BadCase{"empty", "", 0}, BadCase{"textOnly", "hello", 5},
                                           BadCase{"mismatchedEnd", "<a><b></a>", 8},
                                           BadCase{"unclosed", "<a><b>text</b>", 13},
                                           BadCase{"badAttribute", "<a x=1/>", 5},
                                           // The parser says one past the end; the error says the end.
                                           BadCase{"attributeCutAtTheEnd", "<a b", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Xml, UnknownEntitiesStayTextAndAreNeverExpanded) {
  auto parsed = rt::text::parseXml(
      R"(<!DOCTYPE a [<!ENTITY big "xxxxxxxxxx"><!ENTITY ext SYSTEM "file:///etc/passwd">]><a>&big;&ext;</a>)");
  ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
  // The declarations in the DOCTYPE are not applied, so the text keeps the five characters of
  // "&big;" and does not gain the ten declared ones.
  EXPECT_EQ(rt::text::xmlText(parsed->root(), ""), "&big;&ext;");
}

TEST(Xml, WritesADocumentThatParsesBack) {
  rt::text::XmlDocument doc;
  auto root = doc.document().append_child("update");
  root.append_child("versionNumber").text().set(22);
  // The text is set unescaped; the writer turns "&" and "<" into entities, and parsing turns them
  // back.
  root.append_child("urlSet").text().set("https://h/x?a=1&b=<2>");
  const std::string text = rt::text::writeXml(doc);
  // The document was built without a declaration, so this one comes from the writer.
  EXPECT_NE(text.find("<?xml version=\"1.0\""), std::string::npos);
  EXPECT_NE(text.find("&amp;b=&lt;2&gt;"), std::string::npos);

  auto back = rt::text::parseXml(text);
  ASSERT_TRUE(back.ok()) << back.error().describe();
  EXPECT_EQ(rt::text::xmlInt(back->root(), "versionNumber"), 22);
  EXPECT_EQ(rt::text::xmlText(back->root(), "urlSet"), "https://h/x?a=1&b=<2>");
}

}  // namespace
