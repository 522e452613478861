// AMF0 decode and encode throughput against librtmp's AMF code on the same bytes, and
// the heap allocations our decoder makes per decoded value.

#include <benchmark/benchmark.h>
#include <librtmp/amf.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"
#include "runtime/net/remoting/packet.h"

namespace {

using rt::amf0::Value;

// (a) A registration record of 20 fields, as the media server sends it on entry.
Value registrationRecord() {
  // Mixes short and long texts, numbers and flags. AMF0 text lengths count bytes, not characters:
  // the handle's five kana take 15 bytes in UTF-8.
  return Value::object({
      {"handle", Value("さくらんぼ")},
      {"code", Value(123456789)},
      {"roomCode", Value(987654)},
      {"point", Value(1520)},
      {"freeTime", Value(3)},
      {"isPeepingLogin", Value(false)},
      {"loginCode", Value("A7Q2")},
      {"flashChipPoint1", Value(100)},
      {"flashChipPoint2", Value(500)},
      {"flashChipPoint3", Value(1000)},
      {"flashChipMessage1", Value("ありがとう！")},
      {"flashChipMessage2", Value("応援しています")},
      {"flashChipMessage3", Value("大好きです！これからも頑張って")},
      {"isForceTwoShot", Value(false)},
      {"roomUpdateInterval", Value(60)},
      {"idleImageUploadURL", Value("https://127.0.0.1:8443/pelm/fss/16605/idle_upload")},
      {"idleImageUploadScale", Value(50)},
      {"idleImageUploadInterval", Value(300)},
      {"enableForceLogoutWithoutPeeping", Value(true)},
      {"logoutRedirectURL", Value("https://127.0.0.1:8443/top")},
  });
}

// (b) A strict array of 1,000 values cycling through numbers, texts, flags and nulls.
Value mixedArray() {
  Value list = Value::array();
  for (int i = 0; i < 1000; ++i) {
    // Each of the five kinds gets 200 entries. The short texts usually fit inside a std::string,
    // while the long ones, 27 to 29 characters, usually need a heap block, so the allocation count
    // sees both.
    switch (i % 5) {
      case 0: list.push(Value(i * 1.25)); break;
      case 1: list.push(Value("line " + std::to_string(i))); break;
      // Here i runs 2, 7, 12 and so on, so the flag alternates between true and false.
      case 2: list.push(Value(i % 2 == 0)); break;
      case 3: list.push(Value::null()); break;
      case 4: list.push(Value("a longer chat text number " + std::to_string(i))); break;
    }
  }
  return list;
}

// (c) A gateway answer carrying 100 purchase offers.
rt::remoting::Packet purchaseOffersAnswer() {
  Value offers = Value::array();
  for (int i = 0; i < 100; ++i) {
    Value offer = Value::object({{"price", Value(500 * (i + 1))}, {"point", Value(50 * (i + 1))}});
    // Offers 0, 4, 8 and so on have a null id, 25 of the 100, so the sample also covers null
    // properties.
    offer.set("id", i % 4 == 0 ? Value::null() : Value("jp.lumo.points." + std::to_string(i)));
    offer.set("bonus", Value(i * 2));
    offers.push(offer);
  }
  rt::remoting::Packet packet;
  packet.messages.push_back({"/1/onResult", "null", std::move(offers)});
  return packet;
}

const std::string& recordBytes() {
  // Encoded once, on first use, and kept for the whole run, so the benchmarks share the same bytes
  // and views into them stay valid.
  static const std::string b = rt::amf0::encode(registrationRecord()).value();
  return b;
}
const std::string& arrayBytes() {
  static const std::string b = rt::amf0::encode(mixedArray()).value();
  return b;
}
const std::string& answerBytes() {
  static const std::string b = rt::remoting::encodePacket(purchaseOffersAnswer()).value();
  return b;
}

// Counts containers as well as their contents, but not property names: the record gives 1 + 20 =
// 21, the array 1001, and the offers 1 + 100 * (1 + 4) = 501.
std::size_t nodeCount(const Value& v) {
  std::size_t n = 1;
  for (const auto& p : v.properties()) n += nodeCount(p.value);
  for (const auto& item : v.items()) n += nodeCount(item);
  return n;
}

// --- librtmp on the same bytes ---

// The remoting framing read with librtmp's primitives: the offset of the only body.
std::size_t librtmpSkipFraming(const char* p) {
  // For the sample the fixed fields end at 6, the 11-byte target with its length at 19, the 4-byte
  // response URI at 25 and the body length at 29, where the body starts.
  std::size_t at = 2;                      // version
  at += 2;                                 // header count (0 in the sample)
  at += 2;                                 // message count (1)
  at += 2 + AMF_DecodeInt16(p + at);       // target
  at += 2 + AMF_DecodeInt16(p + at);       // response URI
  (void)AMF_DecodeInt32(p + at);           // body length
  return at + 4;
}

// Succeeds only when the value uses up every remaining byte. FALSE tells librtmp that no name
// precedes the value, so it ends up as a single unnamed property. The texts in `out` point into
// `bytes`, which must outlive it, and the caller releases `out` with AMF_Reset.
bool librtmpDecode(const std::string& bytes, bool remoting, AMFObject& out) {
  const std::size_t begin = remoting ? librtmpSkipFraming(bytes.data()) : 0;
  const int size = static_cast<int>(bytes.size() - begin);
  return AMF_Decode(&out, bytes.data() + begin, size, FALSE) == size;
}

// Writes property 0, the value librtmpDecode stored, with the remoting framing in front when
// asked. Returns the number of bytes written, or 0 when the value could not be encoded.
std::size_t librtmpEncode(AMFObject& decoded, bool remoting, std::vector<char>& buffer) {
  char* p = buffer.data();
  char* end = buffer.data() + buffer.size();
  char* lengthAt = nullptr;
  if (remoting) {
    // AVal holds a plain char pointer, hence arrays rather than literals; sizeof minus 1 leaves
    // out the terminating zero.
    static char targetText[] = "/1/onResult";
    static char responseText[] = "null";
    static const AVal target = {targetText, sizeof targetText - 1};
    static const AVal response = {responseText, sizeof responseText - 1};
    p = AMF_EncodeInt16(p, end, 0);
    p = AMF_EncodeInt16(p, end, 0);
    p = AMF_EncodeInt16(p, end, 1);
    p = AMF_EncodeInt16(p, end, static_cast<short>(target.av_len));
    std::memcpy(p, target.av_val, target.av_len);
    p += target.av_len;
    p = AMF_EncodeInt16(p, end, static_cast<short>(response.av_len));
    std::memcpy(p, response.av_val, response.av_len);
    p += response.av_len;
    // The body's length is not known yet, so four bytes are skipped here and filled in once the
    // body is written.
    lengthAt = p;
    p += 4;
  }
  char* bodyAt = p;
  p = AMFProp_Encode(AMF_GetProp(&decoded, nullptr, 0), p, end);
  if (p == nullptr) return 0;
  // A null lengthAt marks a bare value without framing, which has no length to fill in.
  if (lengthAt) AMF_EncodeInt32(lengthAt, end, static_cast<int>(p - bodyAt));
  return static_cast<std::size_t>(p - buffer.data());
}

// The values travel as the benchmark's integer argument and are cast back from state.range(0).
enum Sample { kRecord, kArray, kAnswer };

const std::string& sampleBytes(Sample s) {
  return s == kRecord ? recordBytes() : s == kArray ? arrayBytes() : answerBytes();
}

// Averages over the iterations, so `before` must be read just ahead of the timed loop. For
// example, 42,000 allocations in 1,000 iterations over 21 values report 42 per iteration and 2 per
// value.
void reportAllocations(benchmark::State& state, std::size_t before, std::size_t values) {
  const double allocations =
      static_cast<double>(lumo_bench::allocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["allocs"] = allocations;
  state.counters["values"] = static_cast<double>(values);
  state.counters["allocs/value"] = allocations / static_cast<double>(values);
}

// Into owning values, as decode() and the remoting packet reader give them.
void BM_DecodeValue(benchmark::State& state) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  std::size_t nodes = 0;
  // Read after sampleBytes, so that encoding the sample on first use is not charged to the
  // decoder.
  const std::size_t before = lumo_bench::allocationCount();
  for (auto _ : state) {
    if (sample == kAnswer) {
      auto packet = rt::remoting::decodePacket(bytes);
      if (!packet.ok()) state.SkipWithError(packet.error().describe().c_str());
      benchmark::DoNotOptimize(packet);
      // SkipWithError does not leave the loop body, so ok() is asked again before the result is
      // read. The nodes are counted in one iteration only, which keeps the walk out of the later
      // ones.
      if (nodes == 0 && packet.ok()) nodes = nodeCount(packet->messages[0].body);
    } else {
      auto value = rt::amf0::decode(bytes);
      if (!value.ok()) state.SkipWithError(value.error().describe().c_str());
      benchmark::DoNotOptimize(value);
      if (nodes == 0 && value.ok()) nodes = nodeCount(*value);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  reportAllocations(state, before, nodes);
}

// The remoting framing read with the reader's primitives, then the only body as a view.
rt::Result<rt::amf0::ValueView> viewOfAnswerBody(const std::string& bytes, rt::amf0::Document& document) {
  // Each read moves the reader on, so the discarded reads must keep the order of the framing;
  // after them it stands at byte 29 of the sample.
  rt::amf0::Reader reader(bytes);
  (void)reader.readU16();  // version
  (void)reader.readU16();  // header count (0 in the sample)
  (void)reader.readU16();  // message count (1)
  (void)reader.readUtf8();  // target
  (void)reader.readUtf8();  // response URI
  (void)reader.readU32();   // body length
  return reader.nextView(document);
}

// Into a document whose texts view the input, as librtmp's do; `reuse` keeps one
// document from message to message, as a reader of a connection's messages does.
void decodeView(benchmark::State& state, bool reuse) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  // Lives outside the loop so that whatever it holds on to is there for the next iteration; the
  // snapshot below is taken after it is built.
  rt::amf0::Document kept;
  std::size_t nodes = 0;
  const std::size_t before = lumo_bench::allocationCount();
  for (auto _ : state) {
    // Constructed in each iteration in both modes, and left unused when `reuse` is set.
    rt::amf0::Document fresh;
    rt::amf0::Document& document = reuse ? kept : fresh;
    auto view = sample == kAnswer ? viewOfAnswerBody(bytes, document) : rt::amf0::decodeView(bytes, document);
    if (!view.ok()) state.SkipWithError(view.error().describe().c_str());
    benchmark::DoNotOptimize(document.nodeCount());
    nodes = document.nodeCount();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  reportAllocations(state, before, nodes);
}

void BM_DecodeView(benchmark::State& state) { decodeView(state, false); }
void BM_DecodeViewReused(benchmark::State& state) { decodeView(state, true); }

// Reports no allocation figures: librtmp allocates with the C functions, which a counter in
// operator new does not see.
void BM_DecodeLibrtmp(benchmark::State& state) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  for (auto _ : state) {
    AMFObject obj;
    if (!librtmpDecode(bytes, sample == kAnswer, obj)) state.SkipWithError("librtmp could not decode the sample");
    benchmark::DoNotOptimize(obj);
    // Part of the timed work: releasing the decoded properties matches the destructors that run
    // inside the loop for our own values.
    AMF_Reset(&obj);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_EncodeOurs(benchmark::State& state) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  // All the inputs are built before the allocation snapshot, whichever sample is chosen, so only
  // encoding is counted.
  const Value record = registrationRecord(), array = mixedArray();
  const auto packet = purchaseOffersAnswer();
  const std::size_t before = lumo_bench::allocationCount();
  for (auto _ : state) {
    auto out = sample == kAnswer ? rt::remoting::encodePacket(packet) : rt::amf0::encode(sample == kRecord ? record : array);
    // Comparing sizes is cheap enough for the timed loop and catches an encoding that came out
    // longer or shorter; the contents are not compared.
    if (!out.ok() || out->size() != bytes.size()) state.SkipWithError("encoding differs from the sample");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["allocs"] =
      static_cast<double>(lumo_bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

// Into one writer reused from message to message, as librtmp writes into a buffer it is given.
void BM_EncodeOursReused(benchmark::State& state) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  const Value record = registrationRecord(), array = mixedArray();
  const auto packet = purchaseOffersAnswer();
  const Value& body = sample == kRecord ? record : sample == kArray ? array : packet.messages[0].body;
  rt::amf0::Writer writer;
  const std::size_t before = lumo_bench::allocationCount();
  for (auto _ : state) {
    // Without this each message would be appended to the one before, and the size check below
    // would fail from the second iteration on.
    writer.clear();
    if (sample == kAnswer) {
      // The remoting framing around the body, as encodePacket writes it.
      writer.writeU16(0);
      writer.writeU16(0);
      writer.writeU16(1);
      (void)writer.writeUtf8("/1/onResult");
      (void)writer.writeUtf8("null");
      const std::size_t lengthAt = writer.size();
      writer.writeU32(0);
      (void)writer.write(body);
      // The length covers the body alone, so the four bytes of the field itself are taken off:
      // with the field at 25, the body is the final size minus 29.
      writer.patchU32(lengthAt, static_cast<std::uint32_t>(writer.size() - lengthAt - 4));
    } else {
      (void)writer.write(body);
    }
    if (writer.size() != bytes.size()) state.SkipWithError("encoding differs from the sample");
    benchmark::DoNotOptimize(writer.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["allocs"] =
      static_cast<double>(lumo_bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_EncodeLibrtmp(benchmark::State& state) {
  const auto sample = static_cast<Sample>(state.range(0));
  const std::string& bytes = sampleBytes(sample);
  AMFObject decoded;
  // Decoding is done once outside the loop, so only librtmp's encoding is timed.
  if (!librtmpDecode(bytes, sample == kAnswer, decoded)) {
    state.SkipWithError("librtmp could not decode the sample");
    return;
  }
  // The spare bytes leave room for librtmp's checks against the end of the buffer, which can ask
  // for more space than a value finally takes.
  std::vector<char> buffer(bytes.size() + 64);
  // A trial run before the timing: it shows that encoding works and supplies the bytes for the
  // comparison below.
  const std::size_t size = librtmpEncode(decoded, sample == kAnswer, buffer);
  if (size == 0) {
    state.SkipWithError("librtmp could not encode the sample");
    AMF_Reset(&decoded);
    return;
  }
  // librtmp drops the name of a property whose value is null, so on the purchase offers
  // (a null id marks a card purchase) its bytes are not the sample's.
  state.counters["same_bytes"] = size == bytes.size() && std::memcmp(buffer.data(), bytes.data(), size) == 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(librtmpEncode(decoded, sample == kAnswer, buffer));
    // Makes the compiler treat the buffer's contents as read, so the writes cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  AMF_Reset(&decoded);
}

// Registers one function for the three samples. #fn turns the function's name into text, and the
// library appends the argument, so a name reads like BM_DecodeValue/record/0. The last line has no
// semicolon because the place of use supplies it.
#define LUMO_AMF0_SAMPLES(fn)                 \
  BENCHMARK(fn)->Name(#fn "/record")->Arg(kRecord); \
  BENCHMARK(fn)->Name(#fn "/array1000")->Arg(kArray); \
  BENCHMARK(fn)->Name(#fn "/offers100")->Arg(kAnswer)

LUMO_AMF0_SAMPLES(BM_DecodeValue);
LUMO_AMF0_SAMPLES(BM_DecodeView);
LUMO_AMF0_SAMPLES(BM_DecodeViewReused);
LUMO_AMF0_SAMPLES(BM_DecodeLibrtmp);
LUMO_AMF0_SAMPLES(BM_EncodeOurs);
LUMO_AMF0_SAMPLES(BM_EncodeOursReused);
LUMO_AMF0_SAMPLES(BM_EncodeLibrtmp);

}  // namespace

BENCHMARK_MAIN();
