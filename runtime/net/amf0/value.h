#pragma once
// An AMF0 value as the app uses it: keyed access and typed getters with defaults, so
// reading a field of a server record never fails; a missing field reads as undefined.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rt::amf0 {

class Value;

struct Property;
using Properties = std::vector<Property>;

class Value {
 public:
  enum class Type : std::uint8_t {
    Undefined,
    Null,
    Number,
    Boolean,
    String,       // string and long string alike; the encoder picks by length
    Object,       // anonymous object
    EcmaArray,    // associative array
    StrictArray,  // dense array
    Date,         // milliseconds since 1970 UTC and a time-zone field
    Xml,          // XML document, kept as text
    TypedObject,  // object with a class name
  };

  // Undefined. User-provided (defined below, once Property is complete) so that making
  // many of them (arrays, property lists) skips the zero-fill of value-initialisation.
  Value();
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();
  // Constructors are defined after Property, which they need complete.
  Value(double number);
  Value(int number);
  Value(std::int64_t number);
  Value(bool flag);
  Value(std::string text);
  Value(std::string_view text);
  Value(const char* text);

  static Value undefined();
  static Value null();
  // Overloads rather than default arguments: Property is not complete here yet.
  static Value object();
  static Value object(Properties properties);
  static Value ecmaArray();
  static Value ecmaArray(Properties properties);
  static Value array();
  static Value array(std::vector<Value> items);
  static Value date(double msSinceEpoch, std::int16_t timeZone = 0);
  static Value xml(std::string document);
  static Value typedObject(std::string className);
  static Value typedObject(std::string className, Properties properties);

  Type type() const { return type_; }
  bool isUndefined() const { return type_ == Type::Undefined; }
  bool isNull() const { return type_ == Type::Null; }
  bool isNullOrUndefined() const { return isNull() || isUndefined(); }
  bool isNumber() const { return type_ == Type::Number; }
  bool isBoolean() const { return type_ == Type::Boolean; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::StrictArray; }
  // Object, ECMA array and typed object all hold named properties.
  bool hasProperties() const {
    return type_ == Type::Object || type_ == Type::EcmaArray || type_ == Type::TypedObject;
  }

  // Typed getters: the value when it has that type, else the default.
  double asNumber(double fallback = 0) const { return isNumber() ? number_ : fallback; }
  // The number truncated toward zero; NaN, infinities and out-of-range give the default.
  std::int64_t asInt(std::int64_t fallback = 0) const;
  bool asBool(bool fallback = false) const { return isBoolean() ? flag_ : fallback; }
  // The text of a string or XML value, else the default.
  std::string asString(std::string_view fallback = {}) const;
  // The text of a string or XML value, else empty; no copy.
  const std::string& text() const;

  // Date fields (0 for other types).
  double dateMs() const { return type_ == Type::Date ? number_ : 0; }
  std::int16_t dateTimeZone() const { return type_ == Type::Date ? timeZone_ : 0; }
  // Class name of a typed object, else empty.
  const std::string& className() const;

  // Named properties, in order (empty for other types).
  const Value& operator[](std::string_view key) const;  // undefined when missing
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool has(std::string_view key) const { return find(key) != nullptr; }
  // Replaces the property or appends it; a value without properties (undefined, null,
  // or any other type) becomes an empty object first.
  Value& set(std::string_view key, Value value);
  bool erase(std::string_view key);
  const Properties& properties() const { return hasProperties() ? properties_ : noProperties(); }
  // For changing the list in place; a value without properties becomes an empty object first.
  Properties& properties();

  // Array elements (empty for other types).
  const Value& operator[](std::size_t index) const;  // undefined when out of range
  const Value& at(std::size_t index) const { return (*this)[index]; }
  std::size_t size() const;  // elements of an array or properties of an object
  void push(Value item);     // a value that is not an array (undefined, null, ...) becomes an empty one first
  const std::vector<Value>& items() const { return isArray() ? items_ : noItems(); }
  // For changing the list in place; a value that is not an array becomes an empty one first.
  std::vector<Value>& items();

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

  // A compact JSON-like form for debug output.
  std::string debugString() const;

 private:
  friend class ValueView;  // builds decoded values straight into the fields of fresh ones
  friend class Writer;     // reads the fields of the type it has just switched on

  static const Properties& noProperties();
  static const std::vector<Value>& noItems();
  // Drop the current payload and start an empty list of that kind.
  void becomeProperties(Type type);
  void becomeItems();
  void destroyPayload();
  void takePayload(Value&& other);

  Type type_ = Type::Undefined;
  bool flag_ = false;
  std::int16_t timeZone_ = 0;
  // One of these, by type: a container's list, else the number (0 when unused). Sharing
  // the place keeps values small, so arrays of them stay compact.
  union {
    double number_ = 0;
    Properties properties_;     // object, ECMA array, typed object
    std::vector<Value> items_;  // strict array
  };
  std::string text_;  // string, XML document or class name
};

struct Property {
  // User-provided, so that lists of properties are made without a zero-fill first.
  Property() {}
  Property(std::string key, Value value) : key(std::move(key)), value(std::move(value)) {}
  // Named and undefined, for filling in place.
  explicit Property(std::string_view key) : key(key) {}

  std::string key;
  Value value;

  bool operator==(const Property& other) const { return key == other.key && value == other.value; }
};

inline Value::Value() {}
inline Value::~Value() { destroyPayload(); }
inline void Value::destroyPayload() {
  if (hasProperties())
    properties_.~Properties();
  else if (isArray())
    items_.~vector();
}
inline Value::Value(double number) : type_(Type::Number), number_(number) {}
inline Value::Value(int number) : type_(Type::Number), number_(number) {}
inline Value::Value(std::int64_t number) : type_(Type::Number), number_(static_cast<double>(number)) {}
inline Value::Value(bool flag) : type_(Type::Boolean), flag_(flag) {}
inline Value::Value(std::string text) : type_(Type::String), text_(std::move(text)) {}
inline Value::Value(std::string_view text) : type_(Type::String), text_(text) {}
inline Value::Value(const char* text) : type_(Type::String), text_(text) {}
inline Value Value::undefined() { return Value(); }

}  // namespace rt::amf0
