/*
 * Drives a Stage with pointer, key, text and input method calls, and checks the events, focus,
 * text and scrolling that follow. Input is queued and takes effect when the virtual loop runs,
 * while changes such as setFocus or removing a child act at once; many tests depend on that
 * difference. The fixtures build on each other: StageFixture has the stage and a log, InputField
 * adds a text field, and ComposingField adds a fixed width layout and focuses the field.
 */
#include "runtime/display/stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/text_field.h"

namespace {

using rt::display::Element;
using rt::display::EventType;
using rt::display::Frame;
using rt::display::Key;
using rt::display::TextField;

Element::Ptr box(const std::string& name, double x, double y, double w, double h) {
  auto e = Element::create(name);
  e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, w, h}, 0, {rt::display::Color::rgb(0x808080), {}, 0}}}}});
  e->setPosition(x, y);
  return e;
}

struct StageFixture : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  std::vector<std::string> seen;

  // Logs "what@current<target", which tells the element whose listener runs from the element that
  // was hit. The listener name is fixed, so recording the same type twice on one element keeps the
  // later one.
  void record(Element& e, EventType type, const std::string& what) {
    e.listen(type, "test", [this, what](rt::display::Event& ev) {
      seen.push_back(what + "@" + ev.currentTarget->name() + "<" + ev.target->name());
    });
  }
};

// The point is (20, 20) in the button and the label covers 10..60 there, so the label is the
// target. It has no listener; the button hears the event first, then the root, which has no name
// to print.
TEST_F(StageFixture, InputArrivesOnTheLoopAndBubblesToTheRoot) {
  auto button = box("shot_bt", 100, 100, 200, 100);
  auto label = box("label", 10, 10, 50, 50);
  button->addChild(label);
  stage.root().addChild(button);
  record(*button, EventType::PointerDown, "down");
  record(stage.root(), EventType::PointerDown, "down");
  stage.pointerDown({120, 120});
  EXPECT_TRUE(seen.empty());  // nothing runs before the loop does
  loop.runPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"down@shot_bt<label", "down@<label"}));
}

// The press brings the enter event, as a finger has no hover before it. The move to (160, 150)
// stays on the button and the one to (600, 500) stays on the background, so neither adds an entry.
TEST_F(StageFixture, SlidingOffSendsLeaveOnceAndReleaseGoesToWhatIsUnderTheFinger) {
  auto back = box("back_mc", 0, 0, 1080, 1920);
  auto button = box("shot_bt", 100, 100, 200, 100);
  stage.root().addChild(back);
  stage.root().addChild(button);
  record(*button, EventType::PointerEnter, "enter");
  record(*button, EventType::PointerLeave, "leave");
  record(*button, EventType::PointerUp, "up");
  record(*back, EventType::PointerUp, "up");
  stage.pointerDown({150, 150});
  stage.pointerMove({160, 150});
  stage.pointerMove({500, 500});
  stage.pointerMove({600, 500});
  stage.pointerUp({600, 500});
  loop.runPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter@shot_bt<shot_bt", "leave@shot_bt<shot_bt", "up@back_mc<back_mc"}));
}

// A name identifies a listener within one event type: listening again under "press" swaps the
// handler, and the same name takes it off again.
TEST_F(StageFixture, NamedListenersReplaceEachOther) {
  auto button = box("update_bt", 0, 0, 100, 100);
  stage.root().addChild(button);
  int first = 0, second = 0;
  button->listen(EventType::PointerUp, "press", [&](auto&) { ++first; });
  button->listen(EventType::PointerUp, "press", [&](auto&) { ++second; });
  stage.pointerUp({10, 10});
  loop.runPending();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  button->unlisten(EventType::PointerUp, "press");
  stage.pointerUp({10, 10});
  loop.runPending();
  EXPECT_EQ(second, 1);
}

// The event must still reach the root after its target has left the tree, and nothing may hold on
// to the element once the event is done.
TEST_F(StageFixture, ListenerMayRemoveTheElementItIsRunningFor) {
  auto button = box("exit_bt", 0, 0, 100, 100);
  stage.root().addChild(button);
  bool rootSaw = false;
  button->listen(EventType::PointerUp, "close", [&](auto& ev) { ev.currentTarget->parent()->removeChild(*ev.currentTarget); });
  stage.root().listen(EventType::PointerUp, "t", [&](auto&) { rootSaw = true; });
  std::weak_ptr<Element> weak = button;
  // Drops the test's own reference, so that the weak pointer can tell whether anything else still
  // keeps the element.
  button.reset();
  stage.pointerUp({10, 10});
  loop.runPending();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(rootSaw);
}

struct InputField : StageFixture {
  std::shared_ptr<TextField> field = TextField::create("speak_txt", 800, 80);
  void SetUp() override {
    field->setInput(true);
    field->setPosition(100, 1700);
    stage.root().addChild(field);
    // One handler logs the six types as numbers in order of arrival, and name() turns an expected
    // type into the same text.
    for (auto t : {EventType::FocusIn, EventType::FocusOut, EventType::SoftKeyboardOpen, EventType::SoftKeyboardClose,
                   EventType::Change, EventType::KeyDown})
      field->listen(t, "test", [this, t](auto&) { seen.push_back(std::to_string(static_cast<int>(t))); });
  }
  static std::string name(EventType t) { return std::to_string(static_cast<int>(t)); }
};

TEST_F(InputField, TapFocusesOpensTheKeyboardAndTypingChangesTheText) {
  stage.pointerDown({150, 1720});
  loop.runPending();
  EXPECT_EQ(stage.focus(), field.get());
  EXPECT_TRUE(stage.softKeyboardOpen());
  stage.textInput("こんにちは\n!");
  loop.runPending();
  EXPECT_EQ(field->text(), "こんにちは!");  // a single-line field drops the line break
  // The caret counts characters, not bytes: five kana and "!" make 6, although each kana takes
  // three bytes in UTF-8.
  EXPECT_EQ(field->caretIndex(), 6u);
  EXPECT_EQ(seen, (std::vector<std::string>{name(EventType::FocusIn), name(EventType::SoftKeyboardOpen),
                                            name(EventType::Change)}));
}

// Clearing the focus reports FocusOut at once and marks the keyboard closed, but SoftKeyboardClose
// waits for the loop. The check of the last entry before runPending pins that order.
TEST_F(InputField, ClearingTheFocusClosesTheKeyboardLater) {
  stage.setFocus(field.get());
  stage.requestSoftKeyboard();
  stage.requestSoftKeyboard();  // already open: one report
  loop.runPending();
  stage.setFocus(nullptr);
  EXPECT_FALSE(stage.softKeyboardOpen());
  EXPECT_EQ(seen.back(), name(EventType::FocusOut));
  loop.runPending();
  EXPECT_EQ(seen, (std::vector<std::string>{name(EventType::FocusIn), name(EventType::SoftKeyboardOpen),
                                            name(EventType::FocusOut), name(EventType::SoftKeyboardClose)}));
}

// While the keyboard is open, the Back key is used up by closing it and no KeyDown reaches the
// root. The next Back goes through the tree and, as no listener prevents the default, ends in
// onUnhandledBack.
TEST_F(InputField, BackKeyFirstClosesTheKeyboardThenReachesTheApp) {
  int unhandled = 0;
  stage.onUnhandledBack = [&] { ++unhandled; };
  std::vector<Key> rootKeys;
  stage.root().listen(EventType::KeyDown, "keys", [&](auto& ev) { rootKeys.push_back(ev.key); });
  stage.setFocus(field.get());
  stage.requestSoftKeyboard();
  stage.keyDown(Key::Back);
  loop.runPending();
  EXPECT_FALSE(stage.softKeyboardOpen());
  EXPECT_TRUE(rootKeys.empty());
  stage.keyDown(Key::Back);
  loop.runPending();
  EXPECT_EQ(rootKeys, std::vector<Key>{Key::Back});
  EXPECT_EQ(unhandled, 1);
  // Takes the place of the "keys" listener above, so this press is no longer added to rootKeys.
  stage.root().listen(EventType::KeyDown, "keys", [&](auto& ev) { ev.preventDefault(); });
  stage.keyDown(Key::Back);
  loop.runPending();
  EXPECT_EQ(unhandled, 1);  // consumed
}

// The key event goes to the listeners before the field edits itself. A multiline field would take
// a line break from Enter, but the focus is gone by then and the text stays "abc".
TEST_F(InputField, EnterHandlerThatClearsFocusStopsTheEdit) {
  field->setMultiline(true);
  field->listen(EventType::KeyDown, "enter", [&](auto& ev) {
    if (ev.key == Key::Enter) stage.setFocus(nullptr);
  });
  stage.setFocus(field.get());
  stage.textInput("abc");
  stage.keyDown(Key::Enter);
  loop.runPending();
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(InputField, EditingKeysAndLimits) {
  field->setMaxChars(5);
  stage.setFocus(field.get());
  stage.textInput("ab日本");
  // From "ab日本" the caret moves to 3, and Backspace leaves "ab本" with the caret at 2. Three of the
  // five characters are used, so only "xy" goes in.
  stage.keyDown(Key::Left);
  stage.keyDown(Key::Backspace);  // removes 日 before the caret
  stage.textInput("xyz");          // only two fit
  loop.runPending();
  EXPECT_EQ(field->text(), "abxy本");
  stage.keyDown(Key::Home);
  // The second argument extends the selection instead of just moving the caret. Two steps from the
  // start select "ab", which "Z" then replaces.
  stage.keyDown(Key::Right, true);
  stage.keyDown(Key::Right, true);
  stage.textInput("Z");
  loop.runPending();
  EXPECT_EQ(field->text(), "Zxy本");
  stage.keyDown(Key::SelectAll);
  stage.keyDown(Key::Delete);
  loop.runPending();
  EXPECT_EQ(field->text(), "");
}

// Focus and keyboard must be gone as soon as the child is removed, before the loop runs. Text
// typed afterwards finds no field.
TEST_F(InputField, RemovingTheFocusedFieldDropsTheFocus) {
  stage.setFocus(field.get());
  stage.requestSoftKeyboard();
  stage.root().removeChild(*field);
  EXPECT_EQ(stage.focus(), nullptr);
  EXPECT_FALSE(stage.softKeyboardOpen());
  stage.textInput("lost");
  loop.runPending();
  EXPECT_EQ(field->text(), "");
}

// The caret toggles once per blink period. Losing the focus must also cancel the timer, which the
// empty loop at the end proves.
TEST_F(InputField, CaretBlinksOnlyWhileFocused) {
  stage.setFocus(field.get());
  EXPECT_TRUE(field->caretShown());
  loop.advance(rt::display::Stage::kCaretBlinkMs);
  EXPECT_FALSE(field->caretShown());
  loop.advance(rt::display::Stage::kCaretBlinkMs);
  EXPECT_TRUE(field->caretShown());
  stage.setFocus(nullptr);
  EXPECT_FALSE(field->caretShown());
  EXPECT_EQ(loop.pendingCount(), 0u);
}

// A layout without fonts, 10 units a character, so that expected positions can be worked out by
// hand. A point past the end gives the text length, the place behind the last character. Only
// caretBox adds the gutter; characterAt divides the plain x.
struct CharacterOfFixedWidth : rt::display::TextHitTester {
  std::size_t characterAt(const TextField& f, rt::display::Point local) const override {
    return std::min<std::size_t>(f.length(), static_cast<std::size_t>(local.x / 10));
  }
  rt::display::Rect caretBox(const TextField&, std::size_t index) const override {
    return {TextField::kGutter + 10.0 * static_cast<double>(index), TextField::kGutter, TextField::kCaretWidth, 30};
  }
};

// Indices count the shown characters, not the markup: in "abcdef" the link covers 2 and 3. The
// address arrives at the root in the event's text.
TEST_F(StageFixture, TapOnALinkOfHtmlTextReportsItsAddress) {
  CharacterOfFixedWidth layout;
  stage.setTextHitTester(&layout);
  auto message = TextField::create("message_txt", 600, 100);
  message->setHtmlText("ab<a href=\"https://example.test/p\">cd</a>ef");
  stage.root().addChild(message);
  std::vector<std::string> links;
  stage.root().listen(EventType::Link, "links", [&](auto& ev) { links.push_back(ev.text); });
  stage.pointerUp({25, 10});  // character 2: "c"
  stage.pointerUp({45, 10});  // character 4: "e", no link
  loop.runPending();
  EXPECT_EQ(links, std::vector<std::string>{"https://example.test/p"});
}

TEST_F(StageFixture, ResizeChangesOrientationAndReachesTheRoot) {
  int resizes = 0;
  stage.root().listen(EventType::Resize, "r", [&](auto&) { ++resizes; });
  stage.resize(1920, 1080);
  stage.resize(1920, 1080);  // same size: no event
  loop.runPending();
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(stage.orientation(), rt::display::Orientation::Landscape);
}

// With auto orientation on, the stage follows the requested orientation; with it off, it keeps the
// current one. An aspect ratio set explicitly wins over the request in both directions.
TEST_F(StageFixture, OrientationPolicy) {
  using rt::display::AspectRatio;
  using rt::display::Orientation;
  EXPECT_EQ(stage.orientationFor(Orientation::Landscape), Orientation::Landscape);
  stage.setAutoOrients(false);
  EXPECT_EQ(stage.orientationFor(Orientation::Landscape), Orientation::Portrait);  // stays as it is
  stage.setAspectRatio(AspectRatio::Landscape);
  EXPECT_EQ(stage.orientationFor(Orientation::Portrait), Orientation::Landscape);
  stage.setAspectRatio(AspectRatio::Portrait);
  EXPECT_EQ(stage.orientationFor(Orientation::Landscape), Orientation::Portrait);
}

}  // namespace

// ---------------------------------------------------------------- input methods, scrolling, drag selection

struct ComposingField : InputField {
  CharacterOfFixedWidth layout;  // 10 units a character
  void SetUp() override {
    // The base step has to come first: it puts the field on the stage, which must happen before
    // the field can take the focus.
    InputField::SetUp();
    stage.setTextHitTester(&layout);
    field->setWidth(107);  // room for 10 characters: 107 - 2 gutters - the caret
    stage.setFocus(field.get());
    // Removes the FocusIn entry just logged, so the tests start with an empty log.
    seen.clear();
  }
  // The cursor counts characters inside the composition, not in the whole text. An empty
  // composition ends composing, with or without a commit.
  void compose(std::string commit, std::string composition, std::size_t cursor) {
    stage.inputMethod(std::move(commit), std::move(composition), cursor);
    loop.runPending();
  }
};

// The caret sits at 1, between "a" and "b". The displayed caret adds the composition's cursor, 1 +
// 2 = 3 and later 1 + 1 = 2, while the text itself waits for the commit.
TEST_F(ComposingField, CompositionShowsAtTheCaretAndOnlyTheCommitChangesTheText) {
  stage.textInput("ab");
  loop.runPending();
  stage.keyDown(Key::Left);
  loop.runPending();
  seen.clear();
  compose("", "にほ", 2);
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(field->displayText(), "aにほb");
  EXPECT_EQ(field->displayCaretIndex(), 3u);
  EXPECT_TRUE(seen.empty());  // composing is no change of the text
  compose("", "にほん", 1);
  EXPECT_EQ(field->displayCaretIndex(), 2u);
  compose("日本", "", 0);
  EXPECT_EQ(field->text(), "a日本b");
  EXPECT_FALSE(field->composing());
  EXPECT_EQ(field->caretIndex(), 3u);
  EXPECT_EQ(seen, std::vector<std::string>{name(EventType::Change)});
}

// Starting a composition deletes the selected text at once, not at the commit. Losing the focus
// discards the composition, so neither the old text nor "か" remains.
TEST_F(ComposingField, CompositionReplacesTheSelectionAndGoesWithTheFocus) {
  stage.textInput("abcd");
  stage.keyDown(Key::SelectAll);
  loop.runPending();
  compose("", "か", 1);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->displayText(), "か");
  stage.setFocus(nullptr);
  EXPECT_FALSE(field->composing());
  EXPECT_EQ(field->text(), "");
}

TEST_F(ComposingField, ALongLineScrollsToKeepTheCaretInViewAndBack) {
  stage.textInput("0123456789abcde");  // 15 characters: the caret at 150
  loop.runPending();
  // 100 units are visible, so the scroll is the caret position less 100. The two composed
  // characters add 20, and cancelling them takes the scroll back to 50, although the caret at 150
  // would still be in view at 70.
  EXPECT_DOUBLE_EQ(field->scrollH(), 150 - 100);
  compose("", "xy", 2);  // the composition's cursor moves on too
  EXPECT_DOUBLE_EQ(field->scrollH(), 170 - 100);
  compose("", "", 0);
  EXPECT_DOUBLE_EQ(field->scrollH(), 50);
  stage.keyDown(Key::Home);
  loop.runPending();
  EXPECT_DOUBLE_EQ(field->scrollH(), 0);
  for (int i = 0; i < 12; ++i) stage.keyDown(Key::Right);
  loop.runPending();
  // Twelve steps from the start put the caret at 120, which is 20 beyond the visible width.
  EXPECT_DOUBLE_EQ(field->scrollH(), 20);
  // The caret's place for the input method follows the scroll: field at x 100, y 1700.
  const auto caret = stage.inputCaretRect();
  ASSERT_TRUE(caret);
  EXPECT_DOUBLE_EQ(caret->x, 100 + TextField::kGutter + 120 - 20);
  EXPECT_DOUBLE_EQ(caret->y, 1700 + TextField::kGutter);
  // A tap lands on the scrolled text: 35 units into the box is character (35 + 20) / 10.
  stage.pointerDown({100 + 35, 1720});
  stage.pointerUp({100 + 35, 1720});
  loop.runPending();
  EXPECT_EQ(field->caretIndex(), 5u);
  stage.keyDown(Key::SelectAll);
  stage.keyDown(Key::Delete);
  loop.runPending();
  EXPECT_DOUBLE_EQ(field->scrollH(), 0);
}

// The pressed character is the anchor and the pointer moves the other end. When the pointer passes
// in front of the anchor the two ends swap roles, so begin stays below end: first 1..5, then 0..1.
// The seven characters take 70 units, so no scrolling shifts these positions.
TEST_F(ComposingField, PointerDragSelectsFromThePressToThePointer) {
  stage.textInput("こんにちは世界");
  loop.runPending();
  stage.pointerDown({100 + 15, 1720});  // character 1
  stage.pointerMove({100 + 55, 1720});  // to character 5
  loop.runPending();
  EXPECT_EQ(field->selectionBegin(), 1u);
  EXPECT_EQ(field->selectionEnd(), 5u);
  stage.pointerMove({100 + 5, 1720});  // back before the anchor
  stage.pointerUp({100 + 5, 1720});
  loop.runPending();
  EXPECT_EQ(field->selectionBegin(), 0u);
  EXPECT_EQ(field->selectionEnd(), 1u);
  stage.pointerMove({100 + 65, 1720});  // released: moving selects nothing more
  loop.runPending();
  EXPECT_EQ(field->selectionEnd(), 1u);
  // Typing replaces the selected first character, which shows that the range is a real selection
  // and not just a pair of numbers.
  stage.textInput("X");
  loop.runPending();
  EXPECT_EQ(field->text(), "Xんにちは世界");
}

// Even with a layout set, the result is empty when no field has the focus, so callers must test it
// before use.
TEST_F(StageFixture, NoCaretPlaceWithoutAFocusedInputField) {
  CharacterOfFixedWidth layout;
  stage.setTextHitTester(&layout);
  EXPECT_FALSE(stage.inputCaretRect());
}
