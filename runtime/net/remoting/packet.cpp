/*
 * Translates between Packet and its byte form, with the fields in the same order both ways:
 * version, header count, headers, message count, messages. Header values and message bodies pass
 * through writeSizedValue and readSizedValue, which handle the length in front. The first failure
 * ends the work, and no partial packet is returned. Errors inside an entry are prefixed with its
 * place, such as "header 2".
 */
#include "runtime/net/remoting/packet.h"

#include <utility>

#include "runtime/net/amf0/encoder.h"

namespace rt::remoting {
namespace {

Error within(const std::string& where, Error error) {
  error.message = where + ": " + error.message;
  return error;
}

// A value with its length in front; each value starts a fresh reference table.
Status writeSizedValue(amf0::Writer& writer, const amf0::Value& value) {
  const std::size_t lengthAt = writer.size();
  // The encoded size is unknown until the value is written, so a zero holds the place of the
  // length and is patched below.
  writer.writeU32(0);
  if (auto status = writer.write(value); !status) return status;
  // The 4 subtracted bytes are the length field itself: with lengthAt 10 and a 9-byte value the
  // writer ends at 23, and 23 - 10 - 4 = 9.
  writer.patchU32(lengthAt, static_cast<std::uint32_t>(writer.size() - lengthAt - 4));
  return {};
}

Result<amf0::Value> readSizedValue(amf0::Reader& reader) {
  auto length = reader.readU32();
  if (!length.ok()) return length.error();
  reader.resetReferences();
  // Without a length, the value's own encoding has to show where it ends.
  if (*length == kUnknownLength) return reader.next();
  return reader.nextWithin(*length);
}

}  // namespace

Result<std::string> encodePacket(const Packet& packet) {
  // Both counts are 16-bit on the wire; without this check the casts below would turn 65536 into 0
  // while the entries were still written.
  if (packet.headers.size() > 0xFFFF || packet.messages.size() > 0xFFFF)
    return makeError("a packet holds at most 65535 headers and 65535 messages");
  amf0::Writer writer;
  writer.writeU16(packet.version);
  writer.writeU16(static_cast<std::uint16_t>(packet.headers.size()));
  for (std::size_t i = 0; i < packet.headers.size(); ++i) {
    const Header& h = packet.headers[i];
    Status status = writer.writeUtf8(h.name);
    // The flag and value follow only if the name was written; a name error falls through to the
    // return below with its status intact.
    if (status) {
      writer.writeU8(h.mustUnderstand ? 1 : 0);
      status = writeSizedValue(writer, h.value);
    }
    if (!status) return within("header " + std::to_string(i), status.error());
  }
  writer.writeU16(static_cast<std::uint16_t>(packet.messages.size()));
  for (std::size_t i = 0; i < packet.messages.size(); ++i) {
    const Message& m = packet.messages[i];
    Status status = writer.writeUtf8(m.target);
    if (status) status = writer.writeUtf8(m.response);
    if (status) status = writeSizedValue(writer, m.body);
    if (!status) return within("message " + std::to_string(i), status.error());
  }
  return writer.take();
}

Result<Packet> decodePacket(amf0::Bytes bytes, amf0::DecodeLimits limits) {
  amf0::Reader reader(bytes, limits);
  Packet packet;

  auto version = reader.readU16();
  if (!version.ok()) return within("version", version.error());
  if (*version != 0 && *version != 3)
    return makeError("remoting version " + std::to_string(*version) + " is not known", 0);
  packet.version = *version;

  auto headerCount = reader.readU16();
  if (!headerCount.ok()) return within("header count", headerCount.error());
  // The 16-bit index cannot wrap into an endless loop: at the largest count, 65535, it reaches
  // 65535 and the test fails.
  for (std::uint16_t i = 0; i < *headerCount; ++i) {
    const std::string where = "header " + std::to_string(i);
    Header h;
    auto name = reader.readUtf8();
    if (!name.ok()) return within(where, name.error());
    auto mustUnderstand = reader.readU8();
    if (!mustUnderstand.ok()) return within(where, mustUnderstand.error());
    auto value = readSizedValue(reader);
    if (!value.ok()) return within(where, value.error());
    packet.headers.push_back({std::move(name).value(), *mustUnderstand != 0, std::move(value).value()});
  }

  auto messageCount = reader.readU16();
  if (!messageCount.ok()) return within("message count", messageCount.error());
  for (std::uint16_t i = 0; i < *messageCount; ++i) {
    const std::string where = "message " + std::to_string(i);
    auto target = reader.readUtf8();
    if (!target.ok()) return within(where, target.error());
    auto response = reader.readUtf8();
    if (!response.ok()) return within(where, response.error());
    auto body = readSizedValue(reader);
    if (!body.ok()) return within(where, body.error());
    packet.messages.push_back({std::move(target).value(), std::move(response).value(), std::move(body).value()});
  }

  // The counts must account for the whole input; leftover bytes make the packet an error rather
  // than being ignored.
  if (!reader.atEnd())
    return makeError(std::to_string(reader.remaining()) + " bytes after the last message", reader.offset());
  return packet;
}

}  // namespace rt::remoting
