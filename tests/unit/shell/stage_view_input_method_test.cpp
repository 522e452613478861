// Typing Japanese through the desktop's input method: Qt's input-method events reach the
// focused text field through the stage, and the input method's queries are answered
// from the field (its caret's place for the candidate window).

#include "desktop/shell/stage_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/text_field.h"

namespace {

struct StageViewInputMethod : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  desk::Renderer renderer{"."};
  desk::StageView view{stage, renderer, 0.5};
  std::shared_ptr<rt::display::TextField> field = rt::display::TextField::create("speak_txt", 600, 76);

  void SetUp() override {
    stage.setTextHitTester(&renderer);
    field->setInput(true);
    field->setPosition(30, 182);
    stage.root().addChild(field);
    stage.setFocus(field.get());
  }
  void send(const QString& commit, const QString& preedit, int cursor) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes.append({QInputMethodEvent::Cursor, cursor, 1});
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty()) event.setCommitString(commit);
    QCoreApplication::sendEvent(&view, &event);
    loop.runPending();
  }
  QRect caretRect() { return view.inputMethodQuery(Qt::ImCursorRectangle).toRect(); }
};

TEST_F(StageViewInputMethod, CompositionShowsCommitInsertsAndTheCandidateWindowFollowsTheCaret) {
  EXPECT_TRUE(view.inputMethodQuery(Qt::ImEnabled).toBool());
  const QRect empty = caretRect();
  // The field's left edge at x 30 (plus its gutter) in stage pixels, at the view's zoom 0.5.
  EXPECT_NEAR(empty.left(), (30 + rt::display::TextField::kGutter) * 0.5, 1);
  EXPECT_NEAR(empty.top(), (182 + rt::display::TextField::kGutter) * 0.5, 1);

  send({}, QStringLiteral("にほん"), 3);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(field->displayText(), "にほん");
  EXPECT_EQ(field->displayCaretIndex(), 3u);
  const QRect composing = caretRect();
  EXPECT_GT(composing.left(), empty.left() + 10);

  send({}, QStringLiteral("にほん"), 1);  // the composition's cursor moved back
  EXPECT_EQ(field->displayCaretIndex(), 1u);
  EXPECT_LT(caretRect().left(), composing.left());

  send(QStringLiteral("日本"), {}, 0);
  EXPECT_EQ(field->text(), "日本");
  EXPECT_FALSE(field->composing());
  EXPECT_EQ(view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("日本"));
  EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

  stage.setFocus(nullptr);
  EXPECT_FALSE(view.inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(StageViewInputMethod, CursorBeyondASurrogatePairCountsCharacters) {
  send({}, QStringLiteral("😀か"), 2);  // UTF-16 units: the emoji takes two
  EXPECT_EQ(field->displayCaretIndex(), 1u);
  send(QStringLiteral("😀か"), {}, 0);
  EXPECT_EQ(field->text(), "😀か");
  EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
}

TEST_F(StageViewInputMethod, ALongCompositionScrollsTheLineToKeepItsCursorInTheBox) {
  send(QStringLiteral("あいうえおかきくけこさしすせそたちつてと"), {}, 0);
  send({}, QStringLiteral("なにぬねの"), 5);
  EXPECT_GT(field->scrollH(), 0);
  const QRect caret = caretRect();
  EXPECT_LE(caret.right(), (30 + 600) * 0.5 + 1);
  EXPECT_GE(caret.left(), 30 * 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  // The application lives on main's stack so that it is gone before leaks are reported.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DISPLAY");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
