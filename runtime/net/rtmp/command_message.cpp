/*
 * Turns command payloads into Command values and back, in the wire order name, transaction id,
 * command object, arguments, with the first value that fails ending the work; data messages go to
 * the AMF0 list functions unchanged.
 */
#include "runtime/net/rtmp/command_message.h"

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"

namespace rt::rtmp {

Result<Command> decodeCommand(std::string_view payload) {
  amf0::Reader reader(payload);
  auto name = reader.next();
  if (!name) return name.error();
  if (!name->isString()) return makeError("command name is not a string", 0);
  Command command;
  command.name = name->text();
  // A payload may stop after the name or the id; fields not reached keep their defaults, id 0 and
  // a null object.
  if (reader.atEnd()) return command;
  // Taken before the read, so the error points at the id's first byte.
  const std::size_t idAt = reader.offset();
  auto id = reader.next();
  if (!id) return id.error();
  if (!id->isNumber()) return makeError("transaction id is not a number", idAt);
  command.transactionId = id->asNumber();
  if (reader.atEnd()) return command;
  auto object = reader.next();
  if (!object) return object.error();
  command.commandObject = std::move(*object);
  while (!reader.atEnd()) {
    auto arg = reader.next();
    if (!arg) return arg.error();
    command.args.push_back(std::move(*arg));
  }
  return command;
}

Result<std::string> encodeCommand(const Command& command) {
  amf0::Writer writer;
  if (Status s = writer.write(amf0::Value(command.name)); !s) return s.error();
  if (Status s = writer.write(amf0::Value(command.transactionId)); !s) return s.error();
  // Written even when null: a payload of just a name is encoded again as name, 0, null.
  if (Status s = writer.write(command.commandObject); !s) return s.error();
  for (const auto& arg : command.args)
    if (Status s = writer.write(arg); !s) return s.error();
  return writer.take();
}

Result<std::vector<amf0::Value>> decodeData(std::string_view payload) { return amf0::decodeAll(payload); }

Result<std::string> encodeData(const std::vector<amf0::Value>& values) { return amf0::encodeAll(values); }

}  // namespace rt::rtmp
