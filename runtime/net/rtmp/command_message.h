#pragma once
// AMF0 command messages (type 20): name, transaction id, command object, arguments;
// and AMF0 data messages (type 18): a handler name and its values.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"

namespace rt::rtmp {

struct Command {
  std::string name;
  double transactionId = 0;  // 0: no answer expected
  amf0::Value commandObject = amf0::Value::null();
  std::vector<amf0::Value> args;
};

Result<Command> decodeCommand(std::string_view payload);
Result<std::string> encodeCommand(const Command& command);

// A data message as a list of values; the first is normally the handler name.
Result<std::vector<amf0::Value>> decodeData(std::string_view payload);
Result<std::string> encodeData(const std::vector<amf0::Value>& values);

}  // namespace rt::rtmp
