#pragma once
// The member's template panel on the chat screen: templateTab inside view_mc
// (design/template_panel.json), hidden until opened, one at most. Three pages: 1 stamps
// (the stamp picker, StampAction), 2 the twenty fixed phrases (phrases_mc.t0 … t19),
// 3 the phrases he sent last (history_mc.t0 … t19). A tap on a phrase sends it at once
// and closes the panel; a tap on a stamp sends the stamp and closes it.
//
// The history is a list of frame labels "a<k>" (phrase k - 1), newest first, at most 20,
// in the member store under "template"; a history entry shows the frame labelled by its
// label (frame k + 1), whose tap target is `a1`. Sending from the phrase page puts the
// phrase's label in front; sending from the history changes nothing. Labels that are
// no phrase's (a store written by someone else) are dropped when read.
//
// A peeping member's phrases go out as requests and he gets no stamp page. The page and
// the stamp category used last come back at the next opening, for as long as the panel
// lives (the app's run).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/stamp_action.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"
#include "runtime/store/store.h"

namespace app {

struct TemplateTabOutcomes {
  std::function<void(std::string_view phrase)> quickSpeak;
  std::function<void(std::string_view phrase)> quickPeepSpeak;
  // The stamp catalogue; null while it is absent.
  std::function<const StampCatalogue*()> catalogue;
  // A tapped stamp (the panel has closed).
  std::function<void(const std::string& name)> sendStamp;
};

class TemplateTabAction {
 public:
  static constexpr std::string_view TAB_NORMAL = "normal";
  static constexpr std::string_view TAB_PEEP = "peep";
  static constexpr int TAB_POS_GREETING = 0;
  static constexpr int TAB_POS_H = 1;
  static constexpr int TAB_POS_HISTORY = 2;
  static constexpr std::size_t HISTORY_MAX = 20;
  static constexpr int PHRASES = 20;

  // The elements of view_mc the panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs(); the member store is opened in `stores` for each use.
  TemplateTabAction(rt::display::Element& view, const rt::store::StoreFolder& stores, StampActionServices stamps,
                    TemplateTabOutcomes outcomes);

  // Shows the panel for TAB_NORMAL or TAB_PEEP on the page used last.
  void addTab(std::string_view type);
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

  // The history as phrase indexes (0 … 19), newest first; an unreadable store reads as empty.
  std::vector<int> readHistory() const;
  StampAction& stampAction() { return stampAction_; }

 private:
  void showPage(int position);
  void showTabs(int selected);
  void wireHistory();
  void send(int phrase, bool fromHistory);
  void writeHistory(const std::vector<int>& history) const;

  rt::display::Element& view_;
  rt::display::Element& panel_;
  const rt::store::StoreFolder& stores_;
  TemplateTabOutcomes outcomes_;
  StampAction stampAction_;
  std::string type_{TAB_NORMAL};
  std::vector<int> history_;
  int tabPosition_ = TAB_POS_GREETING;
  bool open_ = false;
};

}  // namespace app
