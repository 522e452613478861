#pragma once
// The scripted-input language that drives the real app for the demo and end-to-end
// tests, one command a line ('#' starts a comment):
//
//   state loading|update|retry|title [html]   start-screen state (demo and test hook)
//   tap <element path>          press and release at the element's centre
//   press <element path>        press only;  move <element path> | move <x> <y>;  release
//   type <text>                 characters into the focused field
//   key back|menu|enter|backspace|delete|left|right|home|end
//   wait <ms> element <path>    until the element shows, at most <ms>
//   wait <ms> text <text>       until the text shows, at most <ms>
//   sleep <ms>
//   screenshot <file.png>       the screen in the phone's pixels, relative to the output folder
//   windowshot <file.png>       the window's phone screen as painted, at the window's zoom
//   rotate portrait|landscape;  resize <width> <height>
//   expect frame <path> <n>     the element shows frame n, or the script fails
//   log <text>                  a line in the transcript
//
// The web view (a browser unless lumo-app runs with --web-placeholder, which allows only
// show and hide); addresses are absolute (https:, file:, data: ...):
//   web show [<x> <y> <width> <height>]   over the whole screen or that rectangle (phone pixels)
//   web hide                    hidden, it keeps its page
//   web open <address>          starts loading the address
//   web wait-load <ms>          until the latest load has finished; a failed load fails the script
//   web wait-text <ms> <text>   until the page's text (document.body.innerText) holds the text
//   web run <script>            runs script in the page; its result goes to the transcript
//   web back                    one step back in the view's history
//   web refuse <text>           from now on cancels every navigation to an address holding the
//                               text, as the app cancels its signal addresses
//   web wait-refused <ms> <text>  until a navigation to an address holding the text was cancelled
// Every navigation of the web view goes to the transcript (passwords left out).

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace desk {

struct ScriptCommand {
  enum class Op {
    State, Tap, Press, Move, Release, Type, Key, WaitElement, WaitText, Sleep, Screenshot, WindowShot, Rotate, Resize,
    WebShow, WebHide, WebOpen, WebWaitLoad, WebWaitText, WebRun, WebBack, WebRefuse, WebWaitRefused,
    ExpectFrame, Log,
  };
  int line = 0;
  Op op = Op::Log;
  std::string word;  // element path, state, key, orientation, file or address
  std::string text;  // rest-of-line text (type, wait text, log, state html, web script)
  int a = 0, b = 0, c = 0, d = 0;  // milliseconds, a frame number, a point, a size or a rectangle
  bool hasPoint = false;  // move to a point; web show with a rectangle
  std::string source;  // the line as written, for the transcript
};

// Longest wait or sleep a script may ask for, so a script always ends.
inline constexpr int kMaxScriptWaitMs = 10 * 60 * 1000;

// The commands of a script, or the first bad line: "line 3: unknown command \"tapp\"".
rt::Result<std::vector<ScriptCommand>> parseScript(std::string_view text);

}  // namespace desk
