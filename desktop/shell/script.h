#pragma once
// The scripted-input language that drives the real app for the demo and end-to-end
// tests, one command a line ('#' starts a comment). A script acts only as a user does:
// it touches, types, presses keys, turns the phone and waits for what a person would see.
//
//   tap <element path>          press and release at the element's centre
//   press <element path>        press only;  move <element path> | move <x> <y>;  release
//   type <text>                 characters into the focused field
//   key back|menu|enter|backspace|delete|left|right|home|end
//   answer <button text>        taps the native dialog's button with that text
//   pick <file>                 chooses the file in the open photo picker (relative to the output folder)
//   wait <ms> element <path>    until the element shows, at most <ms>
//   wait <ms> text <text>       until the text shows (on the stage or a native dialog), at most <ms>
//   sleep <ms>
//   screenshot <file.png>       the screen in the phone's pixels, relative to the output folder
//   windowshot <file.png>       the window's phone screen as painted, at the window's zoom
//   rotate portrait|landscape;  resize <width> <height>
//   expect frame <path> <n>     the element shows frame n, or the script fails
//   expect shown|hidden <path>  the element is shown or not; the path "busy" is the native
//                               loading indicator
//   log <text>                  a line in the transcript
//
// The app's web pages (a browser unless lumo-app runs with --web-placeholder):
//   web wait-load <ms>          until the latest load has finished; a failed load fails the script
//   web wait-text <ms> <text>   until the page's text (document.body.innerText) holds the text
//   web tap <text>              a touch on the page's visible text (or button) holding <text>
//   web tap-css <selector>      a touch on the first visible element the CSS selector finds
//   web type <text>             key presses into the page's focused field (a password
//                               field's text never reaches the transcript)
//   web back                    one step back in the view's history
// A touch on the page is a real pointer press and release at the element's place; the
// page is only read to find that place.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace desk {

struct ScriptCommand {
  enum class Op {
    Tap, Press, Move, Release, Type, Key, Answer, Pick, WaitElement, WaitText, Sleep, Screenshot, WindowShot, Rotate,
    Resize, WebWaitLoad, WebWaitText, WebTap, WebTapCss, WebType, WebBack, ExpectFrame, ExpectShown, ExpectHidden,
    Log,
  };
  int line = 0;
  Op op = Op::Log;
  std::string word;  // element path, key, orientation or file
  std::string text;  // rest-of-line text (type, wait text, log, button, page text or selector)
  int a = 0, b = 0;  // milliseconds, a frame number, a point or a size
  bool hasPoint = false;  // move to a point
  std::string source;  // the line as written, for the transcript (typed page text left out)
};

// Longest wait or sleep a script may ask for, so a script always ends.
inline constexpr int kMaxScriptWaitMs = 10 * 60 * 1000;

// The commands of a script, or the first bad line: "line 3: unknown command \"tapp\"".
rt::Result<std::vector<ScriptCommand>> parseScript(std::string_view text);

}  // namespace desk
