#pragma once
// What the member's chat screen asks of the member's stay. The stay fills these in when
// the room accepts the member and hands them to MaleButtonController::addFrame2; an
// empty slot does nothing (answers false).

#include <functional>
#include <string>
#include <string_view>

namespace app {

struct MemberChatActions {
  std::function<bool()> peeping;
  std::function<bool()> twoShotEstablished;
  // Each sends the typed text; true: clear the field.
  std::function<bool(const std::string& text)> speak, whisperSpeak, quickPeepSpeak;
  std::function<void(bool typing)> sendInputStatus;
  // One of the panel names below.
  std::function<void(std::string_view panel)> openPanel;
};

// The panels the chat screen's buttons open.
namespace chat_panel {
inline constexpr std::string_view MENU = "menu";
inline constexpr std::string_view POINT = "point";
inline constexpr std::string_view PRESENT = "present";
inline constexpr std::string_view SHOT = "shot";
inline constexpr std::string_view PARTY = "party";
inline constexpr std::string_view TEMPLATE = "template";
inline constexpr std::string_view TEMPLATE_PEEP = "templatePeep";
inline constexpr std::string_view REPORT = "report";
}  // namespace chat_panel

}  // namespace app
