#include "app/view/performer/choice_panel.h"

namespace app::performer {

using rt::display::Event;
using rt::display::EventType;

ChoicePanel::ChoicePanel(rt::display::Element& panel, std::span<const Choice> choices, int current,
                         std::function<void(int)> pick, std::function<void()> close) {
  for (const auto& choice : choices) {
    auto& button = *panel.find(choice.button);
    const int idle = choice.value == current ? 2 : 1;
    button.setButtonMode(true);
    button.gotoAndStop(idle);
    // The press look is the selected look; leaving gives back the button's own look.
    button.listen(EventType::PointerDown, "ChoicePanel.press", [](Event& e) { e.currentTarget->gotoAndStop(2); });
    button.listen(EventType::PointerLeave, "ChoicePanel.leave",
                  [idle](Event& e) { e.currentTarget->gotoAndStop(idle); });
    button.listen(EventType::PointerUp, "ChoicePanel.pick", [pick, value = choice.value](Event& e) {
      e.currentTarget->gotoAndStop(1);
      pick(value);
    });
  }
  // The button's release bubbles here after it picked, so every release closes once.
  panel.listen(EventType::PointerUp, "ChoicePanel.close", [close = std::move(close)](Event&) { close(); });
}

}  // namespace app::performer
