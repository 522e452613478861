/*
 * Connects the template panel's buttons to phrase and stamp sending. The constructor binds the
 * handlers once; addTab then loads the saved history and shows a page, and a tap ends in send or
 * in the stamp callback, which both close the panel through remove. showPage is where pages
 * change, so the tab looks, the panel's frame and the page's content stay in step. history_ is the
 * copy in memory that the history page is drawn from and the store is rewritten from, and open_
 * turns away sends that arrive once the panel has closed.
 */
#include "app/view/male/template_tab_action.h"

#include <algorithm>
#include <charconv>

#include "app/chat/scroll_list.h"
#include "app/movie_controller.h"
#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "app/utils/external_logger.h"
#include "app/view/male/panel_on_top.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Requirement;
using ActsOn = MovieController::ActsOn;
using Reset = MovieController::Reset;

constexpr const char* kTabs[] = {"greeting_bt", "h_bt", "history_bt"};
// Frame 1 stands for an entry without a phrase and the phrases follow from frame 2, so 20 phrases
// need 21 frames.
constexpr int kHistoryFrames = 1 + TemplateTabAction::PHRASES;

std::vector<Requirement> makeNeeds() {
  std::vector<Requirement> needs = {
      {"view_mc.templateTab", ElementKind::Clip, 3},
      {"view_mc.templateTab.batu_bt", ElementKind::Clip, 2},
      {"view_mc.templateTab.greeting_bt", ElementKind::Clip, 2},
      {"view_mc.templateTab.h_bt", ElementKind::Clip, 2},
      {"view_mc.templateTab.history_bt", ElementKind::Clip, 2},
  };
  for (const auto& need : ScrollList::needs()) {
    // ScrollList gives paths relative to its own root, so they are repeated under both lists that
    // the stamp page holds.
    needs.push_back({"view_mc.templateTab.stampList_mc.stampScr_mc." + need.path, need.kind, need.frames});
    needs.push_back({"view_mc.templateTab.category_mc." + need.path, need.kind, need.frames});
  }
  for (int i = 0; i < TemplateTabAction::PHRASES; ++i) {
    const std::string entry = "t" + std::to_string(i);
    needs.push_back({"view_mc.templateTab.phrases_mc." + entry, ElementKind::Clip, 2});
    needs.push_back({"view_mc.templateTab.history_mc." + entry, ElementKind::Clip, kHistoryFrames});
    needs.push_back({"view_mc.templateTab.history_mc." + entry + ".a1", ElementKind::Clip, 2});
  }
  return needs;
}

// "a<k>" -> phrase k - 1, for k from 1 to 20.
std::optional<int> phraseOfLabel(std::string_view label) {
  // The length test comes first because front() must not be called on an empty view; it also drops
  // a bare "a".
  if (label.size() < 2 || label.front() != 'a') return std::nullopt;
  int k = 0;
  const auto [end, error] = std::from_chars(label.data() + 1, label.data() + label.size(), k);
  // The end test refuses trailing characters: "a5x" parses as 5 but stops at the x. The range test
  // drops "a0", "a21" and "a-3", while "a1" gives 0 and "a20" gives 19.
  if (error != std::errc() || end != label.data() + label.size() || k < 1 || k > TemplateTabAction::PHRASES)
    return std::nullopt;
  return k - 1;
}

std::string labelOfPhrase(int phrase) { return "a" + std::to_string(phrase + 1); }

}  // namespace

std::span<const Requirement> TemplateTabAction::needs() {
  // Built at the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<Requirement> needs = makeNeeds();
  return needs;
}

TemplateTabAction::TemplateTabAction(Element& view, const rt::store::StoreFolder& stores, StampActionServices stamps,
                                     TemplateTabOutcomes outcomes)
    : view_(view),
      panel_(*view.find("templateTab")),
      stores_(stores),
      outcomes_(std::move(outcomes)),
      stampAction_(
          [&] {
            // The tap runs inside the picture's own handler, and closing takes the picture
            // off the grid: close and send on the next turn.
            stamps.send = [this, &loop = stamps.loop](const std::string& name) {
              loop.post([this, name] {
                // Two taps in the same turn post two handlers; the first one closes the panel, so
                // the second stops here and one stamp goes out.
                if (!open_) return;
                remove();
                if (outcomes_.sendStamp) outcomes_.sendStamp(name);
              });
            };
            return std::move(stamps);
          }(),
          panel_) {
  panel_.setVisible(false);
  auto& close = *panel_.find("batu_bt");
  MovieController::addPressLook(close);
  MovieController::onRelease(close, [this] { remove(); });
  MovieController::onRelease(*panel_.find("greeting_bt"), [this] {
    if (type_ == TAB_PEEP) return;
    // Page 0 is frame 1, so a tap on the tab already showing does not set up the stamp categories
    // again.
    if (panel_.currentFrame() != 1) showPage(TAB_POS_GREETING);
  }, ActsOn::AnyRelease, Reset::Keep);
  MovieController::onRelease(*panel_.find("h_bt"), [this] { showPage(TAB_POS_H); }, ActsOn::AnyRelease, Reset::Keep);
  MovieController::onRelease(*panel_.find("history_bt"), [this] { showPage(TAB_POS_HISTORY); }, ActsOn::AnyRelease,
                             Reset::Keep);
  for (int i = 0; i < PHRASES; ++i) {
    const std::string entry = "t" + std::to_string(i);
    auto& phrase = *panel_.find("phrases_mc." + entry);
    MovieController::addPressLook(phrase);
    MovieController::onRelease(phrase, [this, i] { send(i, false); }, ActsOn::AnyRelease);
    auto& shown = *panel_.find("history_mc." + entry);
    auto& target = *shown.find("a1");
    MovieController::addPressLook(target);
    // The phrase is read back from the frame that wireHistory chose: frame 5 gives phrase 3. An
    // entry without a phrase stands on frame 1 and gives -1, which send ignores.
    MovieController::onRelease(target, [this, &shown] { send(shown.currentFrame() - 2, true); }, ActsOn::AnyRelease);
  }
}

std::vector<int> TemplateTabAction::readHistory() const {
  std::vector<int> history;
  auto store = stores_.open(StoreNames::member(PelmResources::OWNER_CODE));
  if (!store) return history;
  for (const auto& label : store->textList(StoreNames::MEMBER_TEMPLATE).value_or(rt::store::TextList{})) {
    // Dropped labels do not count towards the limit. In a longer list the entries past the limit
    // are the oldest and are left out.
    if (history.size() == HISTORY_MAX) break;
    if (const auto phrase = phraseOfLabel(label)) history.push_back(*phrase);
  }
  return history;
}

// Replaces the whole stored list. When the store does not open, the new history lasts only until
// the next addTab reads the store again; a failed flush is logged and does not hold up the
// sending.
void TemplateTabAction::writeHistory(const std::vector<int>& history) const {
  auto store = stores_.open(StoreNames::member(PelmResources::OWNER_CODE));
  if (!store) return;
  rt::store::TextList labels;
  for (int phrase : history) labels.push_back(labelOfPhrase(phrase));
  store->setTextList(std::string(StoreNames::MEMBER_TEMPLATE), std::move(labels));
  if (auto written = store->flush(); !written) ExternalLogger::warn("phrase history not saved: " + written.error().describe());
}

void TemplateTabAction::addTab(std::string_view type) {
  // Whatever is not TAB_PEEP counts as normal.
  type_ = type == TAB_PEEP ? TAB_PEEP : TAB_NORMAL;
  history_ = readHistory();
  const bool stamps = type_ != TAB_PEEP;
  // A peeping member starts on the phrase page whatever page was used last, so he cannot land on
  // the stamp page a normal opening left behind.
  if (!stamps) tabPosition_ = TAB_POS_H;
  panel_.find("greeting_bt")->setVisible(stamps);
  open_ = true;
  showPage(tabPosition_);
  panel_.setVisible(true);
  // On top of everything on the chat screen, the other pop-ups included.
  putOnTop(view_, panel_);
}

void TemplateTabAction::showTabs(int selected) {
  for (int i = 0; i < 3; ++i) panel_.find(kTabs[i])->gotoAndStop(i == selected ? 2 : 1);
}

void TemplateTabAction::showPage(int position) {
  tabPosition_ = position;
  showTabs(position);
  // Positions count from 0 and frames from 1: the history page, position 2, is frame 3.
  panel_.gotoAndStop(position + 1);
  if (position == TAB_POS_GREETING) stampAction_.updateCategory(outcomes_.catalogue ? outcomes_.catalogue() : nullptr);
  if (position == TAB_POS_HISTORY) wireHistory();
}

void TemplateTabAction::wireHistory() {
  for (int i = 0; i < PHRASES; ++i) {
    auto& entry = *panel_.find("history_mc.t" + std::to_string(i));
    // Phrase 3 goes to frame 5. Entries beyond the end of the history go back to frame 1, which
    // also clears what an earlier opening showed there.
    entry.gotoAndStop(static_cast<std::size_t>(i) < history_.size() ? history_[static_cast<std::size_t>(i)] + 2 : 1);
  }
}

void TemplateTabAction::send(int phrase, bool fromHistory) {
  // Stops a tap that comes after the panel closed and the -1 of an empty history entry, before the
  // index is used on the message table.
  if (!open_ || phrase < 0 || phrase >= PHRASES) return;
  const std::string_view text = MessageResources::TEMPLATE_MESSAGES[static_cast<std::size_t>(phrase)];
  if (type_ == TAB_PEEP) {
    if (outcomes_.quickPeepSpeak) outcomes_.quickPeepSpeak(text);
  } else if (outcomes_.quickSpeak) {
    outcomes_.quickSpeak(text);
  }
  if (!fromHistory) {
    // Repeats are kept: sending phrase 4 twice gives two entries. With 20 entries present, the
    // insertion makes 21 and the oldest falls off the end.
    history_.insert(history_.begin(), phrase);
    if (history_.size() > HISTORY_MAX) history_.pop_back();
    writeHistory(history_);
  }
  remove();
}

void TemplateTabAction::remove() {
  open_ = false;
  stampAction_.clear();
  panel_.setVisible(false);
}

}  // namespace app
