/*
 * Checks the parser that turns a chat line and its handle into text, stamp and link pieces. A
 * table feeds handle and text through ChatLineMarkup::parse and compares the pieces and the handle
 * to show; separate tests cover the size limits and the web address rule. Template codes are read
 * only for the SYSTEM handle and only when the line holds a %T. In the member cases, markup that
 * misses its exact form comes back as literal text.
 */
#include "app/chat/chat_line_markup.h"

#include <gtest/gtest.h>

namespace app {
// Pieces named in failure messages.
void PrintTo(const ChatPiece& p, std::ostream* out) {
  *out << static_cast<int>(p.kind) << " '" << p.text << "' '" << p.address << "' " << p.linkColor;
}
}  // namespace app

namespace {

using app::ChatLineMarkup;
using app::ChatPiece;
using Kind = ChatPiece::Kind;

ChatPiece T(std::string text) { return {Kind::Text, std::move(text), {}, 0, false}; }
ChatPiece S(std::string name) { return {Kind::Stamp, std::move(name), {}, 0, false}; }
// The templ flag records which route made the link: true for a SYSTEM template, false for the tag
// form in a member's line. It takes part in the comparison, so a link from the wrong route fails
// the case.
ChatPiece L(std::string label, std::string address, std::uint32_t color, bool templ = true) {
  return {Kind::Link, std::move(label), std::move(address), color, templ};
}

struct MarkupCase {
  const char* name;
  std::string handle;
  std::string text;
  std::vector<ChatPiece> pieces;
  // The handle after its entities are decoded: x&gt;y is expected as x>y. Handles in tag form stay
  // plain characters.
  std::string shownHandle;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure prints the case name
// instead of a dump of the struct, which for one case holds ten thousand characters.
void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

class ChatLineMarkupParse : public ::testing::TestWithParam<MarkupCase> {};

// Lines are split at %%, empty segments are skipped and neighbouring texts are joined: %%a%%%%b%%
// gives a, nothing, b, and so the single piece ab. A stamp must fill its whole segment, which is
// why "*stamp*ct01_3 hello" stays text.
TEST_P(ChatLineMarkupParse, ReadsSegmentsStampsTemplatesAndLinksAsText) {
  const auto& c = GetParam();
  const auto line = ChatLineMarkup::parse({c.handle, c.text, "#000000", 0, 0});
  EXPECT_EQ(line.pieces, c.pieces);
  EXPECT_EQ(line.handle, c.shownHandle);
}

// The one tag form read as a link. It has to match exactly, with a web address in href and the
// same address as label; the cases with another scheme, a different label or no closing tags stay
// text.
const std::string kTagged = "<u><font color=\"#0000ff\"><a href=\"http://x/z\" target=\"_blank\">http://x/z</a></font></u>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatLineMarkupParse,
    ::testing::Values(
        MarkupCase{"plain", "A", "hello", {T("hello")}, "A"},
        MarkupCase{"segments_join_empty_skipped", "A", "%%a%%%%b%%", {T("ab")}, "A"},
        MarkupCase{"stamp_alone", "A", "*stamp*ct01_3", {S("ct01_3")}, "A"},
        MarkupCase{"stamp_between_texts", "A", "hi%%*stamp*ct02_1%%there", {T("hi"), S("ct02_1"), T("there")}, "A"},
        MarkupCase{"stamp_name_with_space_is_text", "A", "*stamp*ct01_3 hello", {T("*stamp*ct01_3 hello")}, "A"},
        MarkupCase{"stamp_name_dot_dot_slash", "A", "*stamp*../../etc/passwd", {T("*stamp*../../etc/passwd")}, "A"},
        MarkupCase{"stamp_name_slash", "A", "*stamp*a/b", {T("*stamp*a/b")}, "A"},
        MarkupCase{"stamp_name_address", "A", "*stamp*http://evil/x", {T("*stamp*http://evil/x")}, "A"},
        MarkupCase{"stamp_name_too_long", "A", "*stamp*" + std::string(10'000, 'a'), {T("*stamp*" + std::string(4089, 'a'))}, "A"},
        MarkupCase{"empty_stamp_name", "A", "*stamp*", {T("*stamp*")}, "A"},
        MarkupCase{"template_worked_example", "SYSTEM", "x%Tone %L@Cdd4444@Lhttp://page@Btwo%T three",
                   {T("one "), L("two", "http://page", 0xDD4444), T(" three")}, "SYSTEM"},
        MarkupCase{"template_every_percent_starts_a_piece", "SYSTEM", "50%OFF%Tx", {T("x")}, "SYSTEM"},
        MarkupCase{"template_later_letter_wins_missing_colour_black", "SYSTEM", "%L@Lhttp://a@Bone@Btwo%T",
                   {L("two", "http://a", 0)}, "SYSTEM"},
        MarkupCase{"template_https_case_insensitive", "SYSTEM", "%L@C00ff00@LHTTPS://a/b@Bgo%T",
                   {L("go", "HTTPS://a/b", 0x00FF00)}, "SYSTEM"},
        MarkupCase{"template_javascript_link_is_text", "SYSTEM", "%T%L@Ljavascript:alert(1)@Bclick",
                   {T("click")}, "SYSTEM"},
        MarkupCase{"template_file_link_is_text", "SYSTEM", "%T%L@Lfile:///etc/passwd@Bopen", {T("open")}, "SYSTEM"},
        MarkupCase{"template_bare_word_link_is_text", "SYSTEM", "%T%L@Lpage@Btwo", {T("two")}, "SYSTEM"},
        MarkupCase{"template_link_with_space_is_text", "SYSTEM", "%T%L@Lhttp://a b@Bx", {T("x")}, "SYSTEM"},
        MarkupCase{"template_bad_colour_black", "SYSTEM", "%T%L@Czzzzzz@Lhttp://a@Bx", {L("x", "http://a", 0)}, "SYSTEM"},
        MarkupCase{"system_without_T_is_literal", "SYSTEM", "%L@Cdd4444@Lhttp://p@Btwo",
                   {T("%L@Cdd4444@Lhttp://p@Btwo")}, "SYSTEM"},
        MarkupCase{"other_handle_template_literal", "B", "x%Tone", {T("x%Tone")}, "B"},
        MarkupCase{"empty_handle_template_literal", "", "x%Tone", {T("x%Tone")}, ""},
        MarkupCase{"script_in_line_is_text", "A", "<script>alert(1)</script><b>x</b>",
                   {T("<script>alert(1)</script><b>x</b>")}, "A"},
        MarkupCase{"escaped_markup_shown_as_characters", "x&gt;y", "a&lt;b&amp;&quot;c&#39;", {T("a<b&\"c'")}, "x>y"},
        MarkupCase{"markup_in_handle_is_text", "&lt;img src=x onerror=alert(1)&gt;", "hi", {T("hi")},
                   "<img src=x onerror=alert(1)>"},
        MarkupCase{"unknown_entity_as_is", "A", "&copy;&lt", {T("&copy;&lt")}, "A"},
        MarkupCase{"member_link_from_encodeTags", "A", "see " + kTagged + " more",
                   {T("see "), L("http://x/z", "http://x/z", 0x0000FF, false), T(" more")}, "A"},
        MarkupCase{"member_link_form_with_javascript_is_text", "A",
                   "<u><font color=\"#0000ff\"><a href=\"javascript:x\" target=\"_blank\">javascript:x</a></font></u>",
                   {T("<u><font color=\"#0000ff\"><a href=\"javascript:x\" target=\"_blank\">javascript:x</a></font></u>")}, "A"},
        MarkupCase{"member_link_form_label_differs_is_text", "A",
                   "<u><font color=\"#0000ff\"><a href=\"http://a\" target=\"_blank\">other</a></font></u>",
                   {T("<u><font color=\"#0000ff\"><a href=\"http://a\" target=\"_blank\">other</a></font></u>")}, "A"},
        MarkupCase{"member_link_form_unclosed_is_text", "A", "<u><font color=\"#0000ff\"><a href=\"http://a",
                   {T("<u><font color=\"#0000ff\"><a href=\"http://a")}, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChatLineMarkupLimits, AHugeLineAndHandleAreCutAtACharacterBoundary) {
  std::string text(1 << 20, 'a');
  // The character takes three bytes in UTF-8 and starts one byte before the limit, so a cut at the
  // limit would split it. The parser has to step back, leaving kMaxTextBytes - 1 letters.
  text.replace(ChatLineMarkup::kMaxTextBytes - 1, 3, "あ");  // a character across the limit
  const auto line = ChatLineMarkup::parse({std::string(1000, 'h'), text, "#000000", 0, 0});
  EXPECT_TRUE(line.cut);
  ASSERT_EQ(line.pieces.size(), 1u);
  EXPECT_EQ(line.pieces[0].text, std::string(ChatLineMarkup::kMaxTextBytes - 1, 'a'));
  // The handle has its own limit, and with one-byte letters the cut lands exactly on it.
  EXPECT_EQ(line.handle.size(), ChatLineMarkup::kMaxHandleBytes);
}

TEST(ChatLineMarkupLimits, WebAddressesAreHttpOrHttpsOnly) {
  EXPECT_TRUE(ChatLineMarkup::isWebAddress("http://a"));
  EXPECT_TRUE(ChatLineMarkup::isWebAddress("https://a/b?c=d&e"));
  // A scheme with nothing after it is not an address.
  EXPECT_FALSE(ChatLineMarkup::isWebAddress("https://"));
  EXPECT_FALSE(ChatLineMarkup::isWebAddress("ftp://a"));
  EXPECT_FALSE(ChatLineMarkup::isWebAddress("data:text/html,x"));
  // A leading space is not trimmed away; the address must begin with its scheme.
  EXPECT_FALSE(ChatLineMarkup::isWebAddress(" http://a"));
  EXPECT_FALSE(ChatLineMarkup::isWebAddress("http://a\"onclick=x"));
  EXPECT_FALSE(ChatLineMarkup::isWebAddress("http://" + std::string(ChatLineMarkup::kMaxAddress, 'a')));
}

}  // namespace
