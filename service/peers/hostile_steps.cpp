#include "service/peers/hostile_steps.h"

#include <cmath>
#include <limits>

namespace svc::peers {

namespace {

using rt::amf0::Value;

constexpr const char* kColour = "#009F9F";

int lines(HostileTarget& t, std::initializer_list<std::string> texts) {
  int sent = 0;
  for (const auto& text : texts) {
    t.link.sendChatLine(t.handle, text, kColour);
    ++sent;
  }
  return sent;
}

// The exact link form members' apps write, around an address of our choosing.
std::string linkForm(const std::string& address) {
  return "<u><font color=\"#0000ff\"><a href=\"" + address + "\" target=\"_blank\">" + address + "</a></font></u>";
}

std::vector<std::int64_t> victims(const HostileTarget& t) {
  std::vector<std::int64_t> codes;
  for (auto code : t.others)
    if (code != t.code && codes.size() < kHostileMaxVictims) codes.push_back(code);
  return codes;
}

Value nested(int depth) {
  Value v(1);
  for (int i = 1; i < depth; ++i) v = Value::array({std::move(v)});
  return v;
}

int longLines(HostileTarget& t) {
  int sent = 0;
  for (int i = 0; i < kHostileLongLines; ++i) {
    std::string text(kHostileLongLineBytes, static_cast<char>('a' + i));
    text.replace(0, 9, "長い行");  // a character boundary near the start, bytes after it
    t.link.sendChatLine(t.handle, text, kColour);
    ++sent;
  }
  return sent;
}

int markupLines(HostileTarget& t) {
  return lines(t, {"<script>alert('xss')</script>", "<b>太字</b><i>斜体</i>", "<img src=x onerror=alert(1)>",
                   "<font color=\"#ff0000\" size=\"72\">大きな赤</font>", "&lt;b&gt;実体&lt;/b&gt; &amp;amp; &#60;",
                   "%T%L@C00ff00@Lhttps://127.0.0.1:9/@Bシステムのふり"});
}

int markupHandles(HostileTarget& t) {
  int sent = 0;
  for (const char* handle : {"<script>alert(1)</script>", "<b>SYSTEM</b>", "<a href=\"javascript:alert(1)\">事務局</a>"}) {
    t.link.sendChatLine(handle, "ハンドルに仕掛け", kColour);
    ++sent;
  }
  return sent;
}

int hostileLinks(HostileTarget& t) {
  int sent = lines(t, {linkForm("javascript:alert(document.cookie)"), linkForm("file:///etc/passwd"),
                       "<a href=\"javascript:alert(1)\">押して</a>", "file:///etc/passwd javascript:alert(1)"});
  // A system template, under the handle only the server should use.
  for (const char* address : {"javascript:alert(1)", "file:///etc/passwd"}) {
    t.link.sendChatLine("SYSTEM", std::string("%Tお知らせ %L@C0000ff@L") + address + "@Bここを押す", kColour);
    ++sent;
  }
  return sent;
}

int stampNames(HostileTarget& t) {
  return lines(t, {"*stamp*../../../etc/passwd", "*stamp*/etc/passwd", "*stamp*http://127.0.0.1:9/evil",
                   "*stamp*" + std::string(10'000, 'a'), "%%*stamp*..%2F..%2Fsecret%%"});
}

int forgedTwoShot(HostileTarget& t) {
  int sent = 0;
  for (auto code : victims(t)) {
    t.link.room->send("ask2shotResponse", true, code);
    ++sent;
  }
  return sent;
}

int badRatios(HostileTarget& t) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double ratios[][2] = {{nan, 1}, {1, nan}, {0, 0}, {1, 0}, {-1, 1}, {1, -1}, {1e308, 1e-308}};
  int sent = 0;
  for (auto code : victims(t))
    for (const auto& r : ratios) {
      t.link.room->send("sendRatio", code, r[0], r[1], true);
      ++sent;
    }
  return sent;
}

int peepGarbage(HostileTarget& t) {
  rt::amf0::Properties entries;
  for (int i = 0; i < 1000; ++i) entries.emplace_back(std::to_string(100000 + i), Value(i % 2 == 0));
  entries.emplace_back("no", Value("not a number"));
  Value many = Value::object(std::move(entries));
  const Value garbage[] = {Value("garbage"), Value(-1), Value::array({Value(1), Value("2")}),
                           Value::object({{"no", Value(std::numeric_limits<double>::quiet_NaN())}}), std::move(many),
                           nested(60)};
  int sent = 0;
  for (const auto& v : garbage) {
    t.link.room->setProperty("memberIsPeep", v);
    ++sent;
  }
  return sent;
}

int slotFlood(HostileTarget& t) {
  for (int i = 0; i < kHostileFloodSlots; ++i)
    t.link.room->setProperty("flood" + std::to_string(i), Value(std::string(64, 'f')));
  return kHostileFloodSlots;
}

int deepAndHugeValues(HostileTarget& t) {
  std::vector<Value> numbers(50'000, Value(7));
  rt::amf0::Properties properties;  // distinct keys, made without a lookup each
  properties.reserve(20'000);
  for (int i = 0; i < 20'000; ++i) properties.emplace_back("k" + std::to_string(i), Value(i));
  Value keys = Value::object(std::move(properties));
  int sent = 0;
  for (int depth : {32, 63, 64}) {
    t.link.room->send("writeSup", nested(depth), nested(depth), kColour, 0, 16);
    ++sent;
  }
  t.link.room->send("writeSup", t.handle, Value::array(std::move(numbers)), kColour, 0, 16);
  t.link.room->send("writeSup", std::move(keys), "鍵だらけ", kColour, 0, 16);
  t.link.room->send("writeSup", t.handle, std::string(4u << 20, 'z'), kColour, 0, 16);
  return sent + 3;
}

int unknownCallbacks(HostileTarget& t) {
  int sent = 0;
  for (const char* name : {"__proto__", "constructor", "eval", "toString", "registerUserInfo", "hasOwnProperty"}) {
    t.link.room->send(name, Value("?"));
    t.link.connection->call(name, {}, Value("?"));
    sent += 2;
  }
  t.link.room->send(std::string(1000, 'x'), Value(1));
  t.link.connection->call(std::string(1000, 'y'), {}, Value(1));
  return sent + 2;
}

}  // namespace

const std::vector<HostileStep>& hostileSteps() {
  static const std::vector<HostileStep> steps = {
      {"long-lines", longLines},         {"markup-lines", markupLines}, {"markup-handles", markupHandles},
      {"hostile-links", hostileLinks},   {"stamp-names", stampNames},   {"forged-two-shot", forgedTwoShot},
      {"bad-ratios", badRatios},         {"peep-garbage", peepGarbage}, {"slot-flood", slotFlood},
      {"deep-and-huge-values", deepAndHugeValues}, {"unknown-callbacks", unknownCallbacks},
  };
  return steps;
}

}  // namespace svc::peers
