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
//   rotate portrait|landscape;  resize <width> <height>;  webview show|hide
//   expect frame <path> <n>     the element shows frame n, or the script fails
//   log <text>                  a line in the transcript

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace desk {

struct ScriptCommand {
  enum class Op {
    State, Tap, Press, Move, Release, Type, Key, WaitElement, WaitText, Sleep, Screenshot, WindowShot, Rotate, Resize,
    WebView,
    ExpectFrame, Log,
  };
  int line = 0;
  Op op = Op::Log;
  std::string word;  // element path, state, key, orientation or file
  std::string text;  // rest-of-line text (type, wait text, log, state html)
  int a = 0, b = 0;  // milliseconds, a frame number, or a point or size
  bool hasPoint = false;
  std::string source;  // the line as written, for the transcript
};

// Longest wait or sleep a script may ask for, so a script always ends.
inline constexpr int kMaxScriptWaitMs = 10 * 60 * 1000;

// The commands of a script, or the first bad line: "line 3: unknown command \"tapp\"".
rt::Result<std::vector<ScriptCommand>> parseScript(std::string_view text);

}  // namespace desk
