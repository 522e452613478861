/*
 * Turns the text of a script into a list of commands, checking every line before any of them can
 * run. Each line is trimmed, its first word picks a branch, and that branch takes its arguments
 * off the front of what remains, so the order of the reads is the grammar. The first fault ends
 * the parse with its line number. Web commands go to a parser of their own, whose messages get the
 * line number added by the caller.
 */
#include "desktop/shell/script.h"

#include <charconv>

namespace desk {
namespace {

using Op = ScriptCommand::Op;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The carriage return is cut only at the end, so files with CRLF line ends parse like the
  // others.
  return s;
}

// The next blank-separated word, taken off `s`.
std::string_view word(std::string_view& s) {
  // Returns a view into the script's text and leaves `s` trimmed: "tap  menu.play" gives "tap" and
  // leaves "menu.play". An empty `s` gives an empty word, which callers report as a missing
  // argument.
  s = trim(s);
  const auto end = s.find_first_of(" \t");
  const auto w = s.substr(0, end);
  // Without a blank the word was the last one; substr(npos) would throw, hence the separate case.
  s = end == std::string_view::npos ? std::string_view{} : trim(s.substr(end));
  return w;
}

bool integer(std::string_view s, int& out, int min, int max) {
  // The whole word must be a number in range: "12px", an empty word and a value too large for int
  // all fail. `out` may already have been written when the result is false, so use it only on
  // success.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

bool oneOf(std::string_view w, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed)
    if (w == a) return true;
  return false;
}

// The web view's commands: `rest` is what follows "web"; fills `c` or names the fault.
rt::Status parseWeb(std::string_view rest, ScriptCommand& c) {
  // `rest` is this function's own copy, so the caller's stays as it was and the check for extra
  // words must happen here.
  const auto sub = word(rest);
  auto fault = [&](const std::string& why) { return rt::makeError(why); };
  auto noMore = [&]() -> rt::Status {
    if (!rest.empty()) return fault("unexpected \"" + std::string(rest) + "\" after web " + std::string(sub));
    return {};
  };
  auto limit = [&]() -> rt::Status {
    if (!integer(word(rest), c.a, 0, kMaxScriptWaitMs))
      return fault("web " + std::string(sub) + " needs a time limit in milliseconds up to " +
                   std::to_string(kMaxScriptWaitMs));
    return {};
  };
  auto text = [&](const char* what) -> rt::Status {
    if (rest.empty()) return fault("web " + std::string(sub) + " needs " + what);
    c.text = std::string(rest);
    return {};
  };
  if (sub == "back") {
    c.op = Op::WebBack;
    return noMore();
  }
  if (sub == "wait-load") {
    c.op = Op::WebWaitLoad;
    if (auto s = limit(); !s) return s;
    return noMore();
  }
  if (sub == "wait-text") {
    // The limit has to come off `rest` first, as the text is whatever remains: "wait-text 5000
    // Welcome back" gives 5000 and "Welcome back".
    c.op = Op::WebWaitText;
    if (auto s = limit(); !s) return s;
    return text("a text");
  }
  if (sub == "tap" || sub == "tap-css") {
    c.op = sub == "tap" ? Op::WebTap : Op::WebTapCss;
    return text(sub == "tap" ? "the text to touch" : "a CSS selector");
  }
  if (sub == "type") {
    c.op = Op::WebType;
    if (auto s = text("a text"); !s) return s;
    // What is typed may be a password: the transcript shows only its length.
    c.source = "web type (" + std::to_string(c.text.size()) + " bytes)";
    return {};
  }
  return fault("web wait-load|wait-text|tap|tap-css|type|back, not \"" + std::string(sub) + "\"");
}

}  // namespace

rt::Result<std::vector<ScriptCommand>> parseScript(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0;;) {
    const auto nl = text.find('\n', pos);
    // A text ending in a newline yields one more, empty line, which is skipped below; the line
    // numbers stay those of the file.
    lines.push_back(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  std::vector<ScriptCommand> out;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int lineNo = static_cast<int>(index) + 1;
    const std::string_view line = trim(lines[index]);
    // '#' starts a comment only at the front of a line; in "log a # b" it belongs to the text.
    if (line.empty() || line.front() == '#') continue;
    ScriptCommand c;
    c.line = lineNo;
    c.source = std::string(line);
    std::string_view rest = line;
    const std::string_view cmd = word(rest);
    auto bad = [&](const std::string& why) { return rt::makeError("line " + std::to_string(lineNo) + ": " + why); };
    // Copies the word into a string, since commands outlive the script text the views point into.
    auto needWord = [&](const char* what) -> rt::Result<std::string> {
      const auto w = word(rest);
      if (w.empty()) return bad(std::string(cmd) + " needs " + what);
      return std::string(w);
    };
    auto noMore = [&]() -> rt::Status {
      if (!rest.empty()) return bad("unexpected \"" + std::string(rest) + "\" after " + std::string(cmd));
      return {};
    };
    if (cmd == "tap" || cmd == "press") {
      c.op = cmd == "tap" ? Op::Tap : Op::Press;
      auto w = needWord("an element path");
      if (!w) return w.error();
      c.word = *w;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "move") {
      c.op = Op::Move;
      auto w = needWord("an element path or x y");
      if (!w) return w.error();
      int x = 0, y = 0;
      // A first word that is a whole number selects the point form, and then the second must be
      // one too: "move 120 300" sets a = 120 and b = 300. Anything else is taken as an element
      // path.
      if (integer(*w, x, 0, 100000)) {
        const auto second = word(rest);
        if (!integer(second, y, 0, 100000)) return bad("move x y needs two whole numbers");
        c.a = x, c.b = y, c.hasPoint = true;
      } else {
        c.word = *w;
      }
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "release") {
      c.op = Op::Release;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "type" || cmd == "log" || cmd == "answer") {
      c.op = cmd == "type" ? Op::Type : cmd == "log" ? Op::Log : Op::Answer;
      if (rest.empty()) return bad(std::string(cmd) + (cmd == "answer" ? " needs a button's text" : " needs a text"));
      // The rest of the line is kept with its inner blanks, but blanks at its ends are gone,
      // because the line was trimmed.
      c.text = std::string(rest);
    } else if (cmd == "pick") {
      c.op = Op::Pick;
      auto w = needWord("a file");
      if (!w) return w.error();
      c.word = *w;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "key") {
      c.op = Op::Key;
      auto w = needWord("a key name");
      if (!w) return w.error();
      // These names must match the runner's key table, which throws on a name it does not hold.
      if (!oneOf(*w, {"back", "menu", "enter", "backspace", "delete", "left", "right", "home", "end"}))
        return bad("unknown key \"" + *w + "\"");
      c.word = *w;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "wait") {
      int ms = 0;
      // The limit stands before the kind, so "wait 3000 text Hello there" reads 3000, then "text",
      // then the remainder as the text.
      if (!integer(word(rest), ms, 0, kMaxScriptWaitMs))
        return bad("wait needs a time limit in milliseconds up to " + std::to_string(kMaxScriptWaitMs));
      c.a = ms;
      const auto kind = word(rest);
      if (kind == "element") {
        c.op = Op::WaitElement;
        auto w = needWord("an element path");
        if (!w) return w.error();
        c.word = *w;
        if (auto s = noMore(); !s) return s.error();
      } else if (kind == "text") {
        c.op = Op::WaitText;
        if (rest.empty()) return bad("wait text needs a text");
        c.text = std::string(rest);
      } else {
        return bad("wait <ms> element <path> or wait <ms> text <text>");
      }
    } else if (cmd == "sleep") {
      c.op = Op::Sleep;
      if (!integer(word(rest), c.a, 0, kMaxScriptWaitMs)) return bad("sleep needs milliseconds");
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "screenshot" || cmd == "windowshot") {
      c.op = cmd == "screenshot" ? Op::Screenshot : Op::WindowShot;
      auto w = needWord("a file name");
      if (!w) return w.error();
      c.word = *w;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "rotate") {
      c.op = Op::Rotate;
      auto w = needWord("portrait or landscape");
      if (!w) return w.error();
      if (!oneOf(*w, {"portrait", "landscape"})) return bad("rotate portrait or rotate landscape");
      c.word = *w;
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "resize") {
      c.op = Op::Resize;
      // Evaluated left to right, so the first word is the width and the second the height.
      if (!integer(word(rest), c.a, 1, 10000) || !integer(word(rest), c.b, 1, 10000))
        return bad("resize needs a width and a height in pixels");
      if (auto s = noMore(); !s) return s.error();
    } else if (cmd == "web") {
      if (auto s = parseWeb(rest, c); !s) return bad(s.error().message);
    } else if (cmd == "expect") {
      const auto what = word(rest);
      if (what != "frame" && what != "shown" && what != "hidden")
        return bad("expect frame <path> <n>, expect shown <path> or expect hidden <path>");
      c.op = what == "frame" ? Op::ExpectFrame : what == "shown" ? Op::ExpectShown : Op::ExpectHidden;
      auto w = needWord("an element path");
      if (!w) return w.error();
      c.word = *w;
      // Only "frame" reads a number, so one after "shown" or "hidden" is left over and refused by
      // noMore().
      if (c.op == Op::ExpectFrame && !integer(word(rest), c.a, 1, 100000)) return bad("expect frame needs a frame number");
      if (auto s = noMore(); !s) return s.error();
    } else {
      return bad("unknown command \"" + std::string(cmd) + "\"");
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace desk
