// Values read in place: keyed and indexed access, texts that view the input, and the
// owning copy agreeing with decode().

#include <gtest/gtest.h>

#include <vector>

#include "runtime/net/amf0/decoder.h"
#include "tests/unit/amf0/hex.h"

namespace {

using amf0_test::hex;
using rt::amf0::Document;
using rt::amf0::Reader;
using rt::amf0::Value;
using rt::amf0::ValueView;

// {name:"sakura", point:1520, tags:["a",{x:true}], dup:1, dup:2, when:date, T{}, mixed ECMA}
std::string recordSample() {
  // The ECMA array states 9 elements but holds one, since its end marker decides. `dup` appears
  // twice, and both properties are kept.
  return hex(
      "03"
      "00 04 6E 61 6D 65 02 00 06 73 61 6B 75 72 61"                // name: "sakura"
      "00 05 70 6F 69 6E 74 00 40 97 C0 00 00 00 00 00"             // point: 1520
      "00 04 74 61 67 73 0A 00 00 00 02 02 00 01 61"                // tags: ["a",
      "03 00 01 78 01 01 00 00 09"                                  //        {x:true}]
      "00 03 64 75 70 00 3F F0 00 00 00 00 00 00"                   // dup: 1
      "00 03 64 75 70 00 40 00 00 00 00 00 00 00"                   // dup: 2
      "00 04 77 68 65 6E 0B 42 6D 1A 94 A2 00 00 00 FD E4"          // when: date, zone -540
      "00 01 74 10 00 03 43 6C 73 00 01 6B 05 00 00 09"             // t: Cls{k:null}
      "00 01 65 08 00 00 00 09 00 01 6E 0F 00 00 00 04 3C 78 2F 3E 00 00 09"  // e: ECMA{n:xml}
      "00 00 09");
}

TEST(View, ReadsFieldsInPlace) {
  // The views point into these bytes, so the string is a named local that outlives them; a
  // temporary would leave them dangling.
  const std::string bytes = recordSample();
  Document document;
  auto root = rt::amf0::decodeView(bytes, document);
  ASSERT_TRUE(root.ok()) << root.error().describe();
  ValueView v = *root;
  ASSERT_TRUE(v.hasProperties());
  // Both `dup` fields count: eight properties under seven names.
  EXPECT_EQ(v.size(), 8u);
  EXPECT_EQ(v["name"].text(), "sakura");
  // Marker 1, name length 2, name 4, string marker 1 and text length 2 come before the text, so it
  // starts at byte 10. Comparing the addresses proves that nothing was copied.
  EXPECT_EQ(v["name"].text().data(), bytes.data() + 10) << "the text views the input";
  EXPECT_EQ(v["point"].asInt(), 1520);
  EXPECT_EQ(v["dup"].asInt(), 1) << "the first of two properties of one name";
  EXPECT_EQ(v["when"].dateTimeZone(), -540);
  EXPECT_EQ(v["t"].className(), "Cls");
  EXPECT_TRUE(v["t"]["k"].isNull());
  EXPECT_TRUE(v["t"].has("k"));
  EXPECT_EQ(v["e"].type(), Value::Type::EcmaArray);
  EXPECT_EQ(v["e"]["n"].text(), "<x/>");
  EXPECT_EQ(v["tags"][1]["x"].asBool(), true);

  // Missing fields and wrong types read as the defaults, as with Value.
  EXPECT_TRUE(v["missing"].isUndefined());
  EXPECT_FALSE(v.has("missing"));
  EXPECT_EQ(v["name"].asInt(7), 7);
  EXPECT_EQ(v["point"].asString("none"), "none");
  EXPECT_TRUE(v["tags"][2].isUndefined());
  // Looking up a name in a text gives undefined instead of failing, so lookups can be chained
  // without checking each step.
  EXPECT_TRUE(v["name"]["x"].isUndefined());
  EXPECT_EQ(v["name"].size(), 0u);
  // A scalar has an empty range, so a range-for over it does nothing.
  EXPECT_EQ(v["name"].begin(), v["name"].end());
}

// Iteration follows the order of the input and visits both `dup` fields, while a lookup by name
// would only reach the first.
TEST(View, IteratesPropertiesWithTheirNames) {
  const std::string bytes = recordSample();
  Document document;
  ValueView v = *rt::amf0::decodeView(bytes, document);
  std::vector<std::string_view> keys;
  for (ValueView field : v) keys.push_back(field.key());
  EXPECT_EQ(keys, (std::vector<std::string_view>{"name", "point", "tags", "dup", "dup", "when", "t", "e"}));
}

TEST(View, IndexesArraysOfScalarsAndOfContainers) {
  // [1, "two", null] and [{}, [3], 4]
  const std::string scalars = hex("0A 00 00 00 03 00 3F F0 00 00 00 00 00 00 02 00 03 74 77 6F 05");
  // The middle array holds a value of its own, so indexing has to step over whole elements.
  // Counting nested values as well would give {}, [3], 3, 4 and make index 2 the 3 instead of the
  // 4.
  const std::string nested = hex("0A 00 00 00 03 03 00 00 09 0A 00 00 00 01 00 40 08 00 00 00 00 00 00"
                                 "00 40 10 00 00 00 00 00 00");
  Document document;
  ValueView a = *rt::amf0::decodeView(scalars, document);
  EXPECT_EQ(a[0].asInt(), 1);
  EXPECT_EQ(a[1].text(), "two");
  EXPECT_TRUE(a[2].isNull());
  EXPECT_TRUE(a[3].isUndefined());

  // This decodes into the same document again, and `a` is not read after this point.
  ValueView b = *rt::amf0::decodeView(nested, document);
  EXPECT_TRUE(b[0].hasProperties());
  EXPECT_EQ(b[1][0].asInt(), 3);
  EXPECT_EQ(b[2].asInt(), 4);
  std::size_t visited = 0;
  for (ValueView item : b) {
    // Elements of an array have no name, so their key is empty.
    EXPECT_TRUE(item.key().empty());
    ++visited;
  }
  EXPECT_EQ(visited, 3u);
}

TEST(View, OwningCopyEqualsDecode) {
  const std::string bytes = recordSample();
  Document document;
  auto view = rt::amf0::decodeView(bytes, document);
  auto value = rt::amf0::decode(bytes);
  ASSERT_TRUE(view.ok() && value.ok());
  // This comparison says more than the text below, which leaves out the zone of the date and shows
  // the ECMA array in the same braces as an object.
  EXPECT_EQ(view->toValue(), *value);
  EXPECT_EQ(value->debugString(),
            "{\"name\":\"sakura\",\"point\":1520,\"tags\":[\"a\",{\"x\":true}],\"dup\":1,\"dup\":2,"
            "\"when\":date:1000000000000,\"t\":Cls{\"k\":null},\"e\":{\"n\":xml:\"<x/>\"}}");
}

TEST(View, FailureLeavesTheDocumentEmptyWithTheSameErrorAsDecode) {
  const std::string full = recordSample();
  // One document serves all the prefixes, so each failure also has to clear what the attempt
  // itself had begun to store.
  Document document;
  for (std::size_t length = 0; length < full.size(); ++length) {
    const std::string_view prefix = std::string_view(full).substr(0, length);
    auto view = rt::amf0::decodeView(prefix, document);
    auto value = rt::amf0::decode(prefix);
    ASSERT_FALSE(view.ok()) << "prefix of " << length << " bytes decoded";
    ASSERT_FALSE(value.ok());
    // Comparing the whole description holds both ways of decoding to the same message and place
    // for every prefix, the empty one included.
    EXPECT_EQ(view.error().describe(), value.error().describe());
    EXPECT_TRUE(document.root().isUndefined());
  }
}

TEST(View, ReaderResolvesReferencesIntoTheDocument) {
  // {a:"x"}, then a reference to it as a value of its own, then inside an object as field r.
  const std::string bytes = hex("03 00 01 61 02 00 01 78 00 00 09") + hex("07 00 00") +
                            hex("03 00 01 72 07 00 00 00 00 09");
  Reader reader(bytes);
  Document document;
  // All three reads share one document, as the later references need the first object.
  ASSERT_TRUE(reader.nextView(document).ok());
  auto copy = reader.nextView(document);
  ASSERT_TRUE(copy.ok()) << copy.error().describe();
  EXPECT_EQ((*copy)["a"].text(), "x");
  // This copy is a value of its own, outside any object, so it has no key.
  EXPECT_TRUE(copy->key().empty());
  auto holder = reader.nextView(document);
  ASSERT_TRUE(holder.ok()) << holder.error().describe();
  EXPECT_EQ((*holder)["r"]["a"].text(), "x");
  EXPECT_EQ((*holder)["r"].key(), "r") << "the copy takes the name of the property holding the reference";
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
