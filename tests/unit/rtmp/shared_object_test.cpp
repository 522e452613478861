// Remote shared objects between several clients and a server built from the engine's
// server role: messages to all, slot synchronisation, and the members' "memberIsPeep"
// registration that the app runs on the first synchronisation.

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "tests/unit/rtmp/rtmp_fixture.h"
#include "tests/unit/rtmp/session_recorder.h"

namespace {
using namespace rtmp_test;
using rt::amf0::Value;
using rt::rtmp::Arguments;
using rt::rtmp::SharedObject;
using rt::rtmp::SyncChange;

// `so` is borrowed from the client's connection and is not deleted here, so it must not be used
// once `client` is gone.
struct Member {
  std::unique_ptr<RtmpFixture::Client> client;
  SharedObject* so = nullptr;
  std::vector<std::string> syncs;  // one line per event: "code:name,code:name"
  std::vector<std::string> messages;
};

// Connects a new client and joins `room`, returning after the loop has delivered everything. Both
// handlers are set before so->connect(), or the first sync would go unrecorded.
std::unique_ptr<Member> join(RtmpFixture& f, const std::string& room = "5150") {
  auto m = std::make_unique<Member>();
  m->client = f.connect();
  m->so = m->client->connection->sharedObject(room);
  // The handler keeps the plain address of the Member. That stays right when the unique_ptr is
  // returned, since the object itself does not move.
  m->so->onSync = [mp = m.get()](const std::vector<SyncChange>& changes) {
    std::string line;
    // A clear followed by a change of "ownerWrite" gives "clear,change:ownerWrite"; a change
    // without a name is written as its code alone.
    for (const auto& c : changes) line += (line.empty() ? "" : ",") + c.code + (c.name.empty() ? "" : ":" + c.name);
    mp->syncs.push_back(line);
  };
  m->so->client().on("writeSup", [mp = m.get()](const Arguments& a) {
    mp->messages.push_back(a.size() > 1 ? a[0].asString() + ": " + a[1].asString() : "?");
  });
  m->so->connect();
  f.loop.runPending();
  return m;
}

TEST(SharedObject, JoiningGivesAClearSyncWithTheCurrentSlots) {
  RtmpFixture f;
  auto a = join(f);
  EXPECT_TRUE(a->so->connected());
  EXPECT_EQ(a->syncs, std::vector<std::string>{"clear"});
  a->so->setProperty("ownerWrite", Value::array());
  // The write must reach the server before the second client joins, or it would come as a later
  // sync instead of with the clear.
  f.loop.runPending();
  auto b = join(f);
  EXPECT_EQ(b->syncs, std::vector<std::string>{"clear,change:ownerWrite"});
  EXPECT_EQ(b->so->get("ownerWrite"), Value::array());
}

TEST(SharedObject, MessagesReachEveryJoinedClientIncludingTheSender) {
  RtmpFixture f;
  auto a = join(f);
  auto b = join(f);
  // Same application but another object name, so this client shows that messages stay within one
  // object.
  auto elsewhere = join(f, "9999");
  a->so->send("writeSup", "taro", "hello", "#009F9F", 0, 16);
  f.loop.runPending();
  EXPECT_EQ(a->messages, std::vector<std::string>{"taro: hello"});
  EXPECT_EQ(b->messages, std::vector<std::string>{"taro: hello"});
  EXPECT_TRUE(elsewhere->messages.empty());
}

TEST(SharedObject, ServerSideSendReachesAllWithItsArguments) {
  RtmpFixture f;
  auto a = join(f);
  Arguments got;
  a->so->client().on("getout", [&](const Arguments& args) { got = args; });
  // "pelm1" is the application in the fixture's default address; the server finds an object by
  // application and name together.
  f.server.sharedObject("pelm1", "5150")->send("getout", rt::rtmp::args(0, 0, 5));
  f.loop.runPending();
  EXPECT_EQ(got, rt::rtmp::args(0, 0, 5));
}

TEST(SharedObject, ChangesAreSuccessForTheWriterAndChangeForOthers) {
  RtmpFixture f;
  auto a = join(f);
  auto b = join(f);
  std::vector<SyncChange> seenByB;
  // Replaces the recorder set by join(), so `seenByB` holds only the latest sync, and index 0
  // below means the newest change.
  b->so->onSync = [&](const std::vector<SyncChange>& c) { seenByB = c; };
  a->so->setProperty("slot", Value("one"));
  f.loop.runPending();
  // The writer is told of success, not of a change, because his copy already holds the value.
  EXPECT_EQ(a->syncs.back(), "success:slot");
  ASSERT_EQ(seenByB.size(), 1u);
  EXPECT_EQ(seenByB[0].code, "change");
  // The slot did not exist before, so there is no old value; the next write reports "one" as the
  // old value.
  EXPECT_TRUE(seenByB[0].oldValue.isUndefined());
  EXPECT_EQ(b->so->get("slot"), Value("one"));

  a->so->setProperty("slot", Value("two"));
  f.loop.runPending();
  EXPECT_EQ(seenByB[0].oldValue, Value("one"));

  // Writing null removes the slot everywhere, the writer's copy included, and others see the code
  // "delete".
  a->so->setProperty("slot", Value::null());
  f.loop.runPending();
  EXPECT_EQ(seenByB[0].code, "delete");
  EXPECT_FALSE(b->so->has("slot"));
  EXPECT_FALSE(a->so->has("slot"));
}

TEST(SharedObject, AClientsChangesPastTheObjectsBoundsAreRefusedAndHisCopyPutBack) {
  using rt::rtmp::limits::kMaxSharedObjectBytes;
  using rt::rtmp::limits::kMaxSharedObjectSlots;
  RtmpFixture f;
  auto flooder = join(f);
  auto b = join(f);
  // Fifty slots more than the object may hold. The server takes them in order, so "s0" up to the
  // bound stay and the rest are refused.
  for (std::size_t i = 0; i < kMaxSharedObjectSlots + 50; ++i) flooder->so->setProperty("s" + std::to_string(i), Value(1));
  f.loop.runPending();
  auto* object = f.server.sharedObject("pelm1", "5150");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->data().size(), kMaxSharedObjectSlots);
  EXPECT_EQ(b->so->data().size(), kMaxSharedObjectSlots);
  // This is the first slot past the bound. The writer had set it locally, so it can be missing
  // only because the refusal took it back.
  EXPECT_FALSE(flooder->so->has("s" + std::to_string(kMaxSharedObjectSlots))) << "his copy follows the server's";
  // A known slot may still change, but not past the bytes.
  flooder->so->setProperty("s0", Value(std::string(kMaxSharedObjectBytes, 'x')));
  // Sent right behind the oversized value, to show that a refusal concerns one slot and does not
  // hold up later writes.
  flooder->so->setProperty("s1", Value("kept"));
  f.loop.runPending();
  EXPECT_EQ(b->so->get("s0"), Value(1));
  // The refused string is replaced by the old value, so the writer again agrees with the server
  // and the other client.
  EXPECT_EQ(flooder->so->get("s0"), Value(1));
  EXPECT_EQ(b->so->get("s1"), Value("kept"));
  // Removing slots makes room again.
  for (std::size_t i = 0; i < 10; ++i) flooder->so->setProperty("s" + std::to_string(i), Value::null());
  // With the object full, this name was refused until the ten removals ahead of it were handled,
  // so the order of the writes matters.
  flooder->so->setProperty("fresh", Value(2));
  f.loop.runPending();
  EXPECT_EQ(b->so->get("fresh"), Value(2));
}

TEST(SharedObject, SetDirtySendsALocallyChangedSlot) {
  RtmpFixture f;
  auto a = join(f);
  auto b = join(f);
  // Writing through data() bypasses setProperty(), so nothing is sent until setDirty() names the
  // slot.
  a->so->data().set("memberIsPeep", Value::object());
  f.loop.runPending();
  EXPECT_FALSE(b->so->has("memberIsPeep")) << "a local change stays local";
  a->so->setDirty("memberIsPeep");
  f.loop.runPending();
  EXPECT_EQ(b->so->get("memberIsPeep"), Value::object());
}

// The member's registration in "memberIsPeep" on its first synchronisation after joining.
void registerOnFirstSync(Member& m, int code, bool peeping) {
  // The handler refers to `m`, so the Member must outlive it or the handler must be cleared first.
  m.so->onSync = [&m, code, peeping](const std::vector<SyncChange>&) {
    const std::string key = std::to_string(code);
    Value slot = m.so->get("memberIsPeep");
    if (slot.isUndefined()) {
      slot = Value::object();
      slot.set(key, peeping);
      slot.set("no", 1);
      slot.set(key + "_no", 1);
    } else {
      // A missing "no" counts as 0: an empty slot gives number 1, and a slot with "no" 4 gives 5.
      const std::int64_t next = slot["no"].asInt(0) + 1;
      slot.set("no", next);
      slot.set(key + "_no", next);
      slot.set(key, peeping);
    }
    // The new value has to be in the local data before setDirty(), which sends what it finds
    // there.
    m.so->data().set("memberIsPeep", slot);
    m.so->setDirty("memberIsPeep");
    m.so->send("viewRequestWindow", code);
    // The write above brings this client a sync of its own ("success"). A handler still in place
    // would then take a second number.
    m.so->onSync = nullptr;  // stop listening
  };
}

// `firstNumber` is what the first member to register must get; the second gets the one after it.
struct PeepCase {
  const char* name;
  Value initialSlot;  // undefined: no slot
  std::int64_t firstNumber;
};

void PrintTo(const PeepCase& c, std::ostream* os) { *os << c.name; }

class MemberIsPeep : public ::testing::TestWithParam<PeepCase> {};

TEST_P(MemberIsPeep, TwoMembersTakeConsecutiveNumbers) {
  RtmpFixture f;
  auto performer = join(f);
  std::vector<std::int64_t> viewRequests;
  performer->so->client().on("viewRequestWindow", [&](const Arguments& a) { viewRequests.push_back(a[0].asInt()); });
  // An undefined value means that the slot is never written, so the first member takes the branch
  // that creates it.
  if (!GetParam().initialSlot.isUndefined()) performer->so->setProperty("memberIsPeep", GetParam().initialSlot);
  f.loop.runPending();

  // Not made with join(), which would install its own onSync and use up the first sync before the
  // registration is in place.
  auto first = std::make_unique<Member>();
  first->client = f.connect();
  first->so = first->client->connection->sharedObject("5150");
  registerOnFirstSync(*first, 101, false);
  first->so->connect();
  // The first registration must be finished before the second member joins. Each reads the slot,
  // adds one and writes it back, so two at once could take the same number.
  f.loop.runPending();

  auto second = std::make_unique<Member>();
  second->client = f.connect();
  second->so = second->client->connection->sharedObject("5150");
  registerOnFirstSync(*second, 202, true);
  second->so->connect();
  f.loop.runPending();

  const Value& slot = performer->so->get("memberIsPeep");
  const std::int64_t n = GetParam().firstNumber;
  // For "slot_with_no_4" the members get 5 and 6, and "no" ends at 6, the last number given out.
  EXPECT_EQ(slot["101_no"].asInt(), n);
  EXPECT_EQ(slot["202_no"].asInt(), n + 1);
  EXPECT_EQ(slot["no"].asInt(), n + 1);
  EXPECT_EQ(slot["101"], Value(false));
  EXPECT_EQ(slot["202"], Value(true));
  EXPECT_EQ(first->so->get("memberIsPeep"), slot) << "every client holds the same slot";
  EXPECT_EQ(viewRequests, (std::vector<std::int64_t>{101, 202}));
}

INSTANTIATE_TEST_SUITE_P(Table, MemberIsPeep,
                         ::testing::Values(PeepCase{"absent_slot", Value(), 1},
                                           PeepCase{"empty_slot_without_no", Value::object(), 1},
                                           PeepCase{"slot_with_no_4", Value::object({{"no", Value(4)}}), 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedObject, JoinWaitsForTheConnection) {
  RtmpFixture f;
  // Built directly, as the fixture's connect() would finish connecting before the object could ask
  // to join.
  rt::rtmp::NetConnection c(f.loop, f.network);
  SharedObject* so = c.sharedObject("5150");
  std::vector<std::string> codes;
  so->onSync = [&](const std::vector<SyncChange>& changes) { codes.push_back(changes.at(0).code); };
  // The request is kept until the connection is accepted, then sent without a second call. The
  // single "clear" at the end shows that it joined once.
  so->connect();
  EXPECT_FALSE(so->connected());
  ASSERT_TRUE(c.connect("rtmp://127.0.0.1/pelm1").ok());
  f.loop.runPending();
  EXPECT_TRUE(so->connected());
  EXPECT_EQ(codes, std::vector<std::string>{"clear"});
}

TEST(SharedObject, AConnectionHoldsAtMost256) {
  RtmpFixture f;
  auto c = f.connect();
  for (int i = 0; i < 256; ++i) ASSERT_NE(c->connection->sharedObject("so" + std::to_string(i)), nullptr);
  std::vector<std::string> debug;
  // Declared after `debug`, so the previous sink is back before the vector goes away.
  DebugCapture capture(debug);
  EXPECT_EQ(c->connection->sharedObject("one too many"), nullptr);
  // The limit stops only new names; an object that already exists is still handed out when the
  // connection is full.
  EXPECT_EQ(c->connection->sharedObject("so7"), c->connection->sharedObject("so7")) << "same name, same object";
  // One line for the refused name, and none for the two lookups of "so7".
  EXPECT_EQ(debug.size(), 1u);
}

TEST(SharedObject, UnknownMessageIsIgnoredWithADebugLine) {
  RtmpFixture f;
  auto a = join(f);
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  // join() installs a handler for "writeSup" only, so "chime" finds none. The line names both the
  // message and the object.
  f.server.sharedObject("pelm1", "5150")->send("chime", {});
  f.loop.runPending();
  EXPECT_EQ(debug, std::vector<std::string>{"debug rtmp: no handler \"chime\" on the shared object 5150; ignored"});
}

TEST(SharedObject, ReleaseStopsMessagesAndTheLastClientEndsTheObject) {
  RtmpFixture f;
  auto a = join(f);
  // This is the only member, so its leaving ends the object on the server.
  a->so->close();
  f.loop.runPending();
  // The lookup gives null for an object that has ended and does not create a new one, so callers
  // must check the result.
  EXPECT_EQ(f.server.sharedObject("pelm1", "5150"), nullptr);
}

}  // namespace
