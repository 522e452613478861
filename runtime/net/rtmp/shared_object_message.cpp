/*
 * Translates between SharedObjectMessage and its wire form: a 16-bit name length, the name, a
 * 32-bit version, 32 bits of flags and 32 reserved bits, then events made of a type byte, a 32-bit
 * length and a body. Decoding checks each declared length against the bytes left before it hands
 * the body slice to decodeEventBody, which appends to the message's event list. Encoding runs the
 * same layout in reverse through encodeEvent. Either direction stops at the first error and
 * returns no partial message.
 */
#include "runtime/net/rtmp/shared_object_message.h"

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"
#include "runtime/net/rtmp/byte_order.h"

namespace rt::rtmp {
namespace {
constexpr std::uint32_t kPersistentFlag = 2;

// Turns an offset within an event body into one within the whole message: with base 30, an error
// at body offset 4 is reported at 34, and one without an offset at 30.
Error at(const Error& e, std::size_t base) {
  return makeError(e.message, e.offset == Error::kNoOffset ? base : base + e.offset);
}

// Decodes the body of one event (`body` starts at `base` in the message) into `out`.
Status decodeEventBody(SharedObjectEventType type, std::string_view body, std::size_t base,
                       std::vector<SharedObjectEvent>& out) {
  amf0::Reader reader(body);
  switch (type) {
    case SharedObjectEventType::Use:
    case SharedObjectEventType::Release:
    case SharedObjectEventType::Clear:
    case SharedObjectEventType::UseSuccess:
      out.push_back(SharedObjectEvent{type, {}, {}, {}, {}});
      return {};
    case SharedObjectEventType::RequestChange:
    case SharedObjectEventType::Change:
      // One or more name/value pairs.
      do {
        // The loop body runs before the end test, so an empty body is still asked for a name
        // instead of passing as zero changes. Each pair becomes its own event: one Change with
        // three pairs yields three Change entries.
        auto name = reader.readUtf8();
        if (!name) return at(name.error(), base);
        auto value = reader.next();
        if (!value) return at(value.error(), base);
        out.push_back(SharedObjectEvent{type, std::move(*name), std::move(*value), {}, {}});
      } while (!reader.atEnd());
      return {};
    case SharedObjectEventType::Success:
    case SharedObjectEventType::Remove:
    case SharedObjectEventType::RequestRemove: {
      auto name = reader.readUtf8();
      if (!name) return at(name.error(), base);
      out.push_back(SharedObjectEvent{type, std::move(*name), {}, {}, {}});
      return {};
    }
    case SharedObjectEventType::SendMessage: {
      auto name = reader.next();
      if (!name) return at(name.error(), base);
      // The message name is a full AMF0 value, unlike the slot names read with readUtf8, so its
      // type is checked before text() is used.
      if (!name->isString()) return makeError("shared-object message name is not a string", base);
      SharedObjectEvent event{type, name->text(), {}, {}, {}};
      while (!reader.atEnd()) {
        auto arg = reader.next();
        if (!arg) return at(arg.error(), base);
        event.args.push_back(std::move(*arg));
      }
      out.push_back(std::move(event));
      return {};
    }
    case SharedObjectEventType::Status: {
      auto code = reader.next();
      if (!code) return at(code.error(), base);
      SharedObjectEvent event{type, code->asString(), {}, {}, {}};
      // The level is optional on input and stays empty when absent; encodeEvent writes it in every
      // case.
      if (!reader.atEnd()) {
        auto level = reader.next();
        if (!level) return at(level.error(), base);
        event.level = level->asString();
      }
      out.push_back(std::move(event));
      return {};
    }
  }
  return {};  // unknown types are skipped
}

// Guards the cast to SharedObjectEventType, so the range must match the enum: 1 and 11 are
// decoded, 0 and 12 are skipped. A new enum value needs this bound raised as well as a case in
// both switches.
bool isKnown(std::uint8_t type) { return type >= 1 && type <= 11; }

Status encodeEvent(amf0::Writer& body, const SharedObjectEvent& event) {
  switch (event.type) {
    case SharedObjectEventType::Use:
    case SharedObjectEventType::Release:
    case SharedObjectEventType::Clear:
    case SharedObjectEventType::UseSuccess:
      // These events have no body, so they go out with a length of 0.
      return {};
    case SharedObjectEventType::RequestChange:
    case SharedObjectEventType::Change:
      // Writes a single pair per event; several changed slots take several events.
      if (Status s = body.writeUtf8(event.name); !s) return s;
      return body.write(event.value);
    case SharedObjectEventType::Success:
    case SharedObjectEventType::Remove:
    case SharedObjectEventType::RequestRemove:
      return body.writeUtf8(event.name);
    case SharedObjectEventType::SendMessage:
      if (Status s = body.write(amf0::Value(event.name)); !s) return s;
      for (const auto& arg : event.args)
        if (Status s = body.write(arg); !s) return s;
      return {};
    case SharedObjectEventType::Status:
      if (Status s = body.write(amf0::Value(event.name)); !s) return s;
      return body.write(amf0::Value(event.level));
  }
  return {};
}
}  // namespace

Result<SharedObjectMessage> decodeSharedObjectMessage(std::string_view payload) {
  const auto* p = bytes::data(payload);
  SharedObjectMessage message;
  if (payload.size() < 2) return makeError("shared-object message without a name", 0);
  const std::size_t nameLength = bytes::readU16(p);
  constexpr std::size_t kFixedFields = 12;  // version, flags, reserved
  // The size is at least 2 here, so the subtraction cannot wrap. A name of 5 bytes needs 2 + 5 +
  // 12 = 19 bytes: with 18, 16 is less than 17 and the header is refused.
  if (payload.size() - 2 < nameLength + kFixedFields)
    return makeError("shared-object message header cut short", payload.size());
  message.name.assign(payload.substr(2, nameLength));
  std::size_t pos = 2 + nameLength;
  message.version = bytes::readU32(p + pos);
  // Only the persistence bit is looked at; other flag bits and the reserved field are passed over.
  message.persistent = (bytes::readU32(p + pos + 4) & kPersistentFlag) != 0;
  pos += kFixedFields;

  constexpr std::size_t kEventHeader = 5;  // type, 32-bit length
  while (pos < payload.size()) {
    if (payload.size() - pos < kEventHeader) return makeError("shared-object event header cut short", pos);
    const std::uint8_t type = p[pos];
    const std::size_t length = bytes::readU32(p + pos + 1);
    const std::size_t bodyAt = pos + kEventHeader;
    // Compares with the bytes left instead of adding length to bodyAt, a sum that could wrap where
    // size_t is 32 bits.
    if (length > payload.size() - bodyAt)
      return makeError("shared-object event of " + std::to_string(length) + " bytes exceeds the message", pos);
    if (isKnown(type)) {
      if (Status s = decodeEventBody(static_cast<SharedObjectEventType>(type), payload.substr(bodyAt, length), bodyAt,
                                     message.events);
          !s)
        return s.error();
    }
    // Moves by the declared length, not by what the body decoder consumed, so unknown types and
    // unread trailing bytes cannot shift the next event.
    pos = bodyAt + length;
  }
  return message;
}

Result<std::string> encodeSharedObjectMessage(const SharedObjectMessage& message) {
  // The name length travels in 16 bits; a longer name would be cut in the prefix and misplace all
  // that follows.
  if (message.name.size() > 0xffff) return makeError("shared-object name longer than 65535 bytes");
  std::string out;
  bytes::putU16(out, static_cast<std::uint32_t>(message.name.size()));
  out += message.name;
  bytes::putU32(out, message.version);
  bytes::putU32(out, message.persistent ? kPersistentFlag : 0);
  bytes::putU32(out, 0);
  for (const auto& event : message.events) {
    // The length precedes the body on the wire, so each body is built in its own writer and
    // measured first.
    amf0::Writer body;
    if (Status s = encodeEvent(body, event); !s) return s.error();
    bytes::putU8(out, static_cast<std::uint8_t>(event.type));
    bytes::putU32(out, static_cast<std::uint32_t>(body.size()));
    out += body.bytes();
  }
  return out;
}

}  // namespace rt::rtmp
