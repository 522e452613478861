#pragma once
// The text of the end page by the stay's pending status, or the member's text for a
// connect refusal. The page is HTML: the app's own texts keep their "<br>"; anything the
// server chose (a refusal code shown as it came) is escaped first.

#include <string>
#include <string_view>

namespace app {

std::string stayEndText(int pendingStatus);
std::string refusalEndText(std::string_view refusalCode);

}  // namespace app
