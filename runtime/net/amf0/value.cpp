/*
 * Implements a value whose type_ decides which member of a union is alive: a property list, an
 * item list or a plain number. Switching kind destroys the old payload while type_ still names it,
 * then constructs the new one in place. Reads of the wrong kind yield a fallback, null or a shared
 * empty constant, while properties(), items(), set() and push() first turn a value of another kind
 * into an empty container. Comparison and debug output recurse through nested values.
 */
#include "runtime/net/amf0/value.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace rt::amf0 {
namespace {
const Value& undefinedValue() {
  static const Value v;
  return v;
}
const std::string& emptyText() {
  static const std::string s;
  return s;
}

// NaN equals NaN here: a value read twice from the same bytes must compare equal.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void appendQuoted(std::string& out, const std::string& s) {
  out += '"';
  // Bytes are read as unsigned: where char is signed, UTF-8 bytes of 0x80 and up would be negative
  // and pass the control-character test below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void appendNumber(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "NaN";
    return;
  }
  char buf[32];
  // Seventeen significant digits are enough to read back the same double, so 0.1 shows as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  out += buf;
}
}  // namespace

static_assert(sizeof(Value) <= 64, "values stay compact: arrays of them are walked element by element");

const Properties& Value::noProperties() {
  static const Properties none;
  return none;
}

const std::vector<Value>& Value::noItems() {
  static const std::vector<Value> none;
  return none;
}

void Value::becomeProperties(Type type) {
  // Must run before type_ changes, since destroyPayload() uses the old type to pick which list to
  // destroy.
  destroyPayload();
  type_ = type;
  new (&properties_) Properties();
  text_.clear();
}

void Value::becomeItems() {
  destroyPayload();
  type_ = Type::StrictArray;
  new (&items_) std::vector<Value>();
  text_.clear();
}

// Leaves `other` with its type and an empty list.
void Value::takePayload(Value&& other) {
  // Expects no live list in this value: it constructs over the union without destroying, so
  // assignment has to call destroyPayload() first.
  type_ = other.type_;
  flag_ = other.flag_;
  timeZone_ = other.timeZone_;
  if (other.hasProperties())
    new (&properties_) Properties(std::move(other.properties_));
  else if (other.isArray())
    new (&items_) std::vector<Value>(std::move(other.items_));
  else
    number_ = other.number_;
  text_ = std::move(other.text_);
}

// The union starts out as the number 0, so a list has to be constructed in place here rather than
// assigned to.
Value::Value(const Value& other) : type_(other.type_), flag_(other.flag_), timeZone_(other.timeZone_), text_(other.text_) {
  if (other.hasProperties())
    new (&properties_) Properties(other.properties_);
  else if (other.isArray())
    new (&items_) std::vector<Value>(other.items_);
  else
    number_ = other.number_;
}

Value::Value(Value&& other) noexcept { takePayload(std::move(other)); }

// Through a copy, so that assigning a value from inside itself is safe.
Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  Value taken(std::move(other));  // `other` may live inside this value's own list
  destroyPayload();
  // Makes the number the live member again after a list was destroyed; takePayload() then
  // overwrites it or constructs a list there.
  number_ = 0;
  takePayload(std::move(taken));
  return *this;
}

Properties& Value::properties() {
  if (!hasProperties()) becomeProperties(Type::Object);
  return properties_;
}

std::vector<Value>& Value::items() {
  if (!isArray()) becomeItems();
  return items_;
}

Value Value::null() {
  Value v;
  v.type_ = Type::Null;
  return v;
}

Value Value::object() { return object(Properties()); }
Value Value::ecmaArray() { return ecmaArray(Properties()); }
Value Value::array() { return array(std::vector<Value>()); }
Value Value::typedObject(std::string className) { return typedObject(std::move(className), Properties()); }

Value Value::object(Properties properties) {
  Value v;
  v.becomeProperties(Type::Object);
  v.properties_ = std::move(properties);
  return v;
}

Value Value::ecmaArray(Properties properties) {
  Value v = object(std::move(properties));
  // Changing only the tag works because both types keep their fields in properties_, so the
  // destructor still picks the right list.
  v.type_ = Type::EcmaArray;
  return v;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.becomeItems();
  v.items_ = std::move(items);
  return v;
}

Value Value::date(double msSinceEpoch, std::int16_t timeZone) {
  Value v;
  v.type_ = Type::Date;
  v.number_ = msSinceEpoch;
  v.timeZone_ = timeZone;
  return v;
}

Value Value::xml(std::string document) {
  Value v;
  v.type_ = Type::Xml;
  v.text_ = std::move(document);
  return v;
}

Value Value::typedObject(std::string className, Properties properties) {
  Value v = object(std::move(properties));
  v.type_ = Type::TypedObject;
  v.text_ = std::move(className);
  return v;
}

std::int64_t Value::asInt(std::int64_t fallback) const {
  if (!isNumber() || !std::isfinite(number_)) return fallback;
  // Drops the fraction, so -2.7 gives -2. The range check has to precede the cast, which is
  // undefined for a double that does not fit.
  const double t = std::trunc(number_);
  // 2^63 is exactly representable; anything at or past it does not fit.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return fallback;
  return static_cast<std::int64_t>(t);
}

std::string Value::asString(std::string_view fallback) const {
  if (type_ == Type::String || type_ == Type::Xml) return text_;
  return std::string(fallback);
}

const std::string& Value::text() const {
  return (type_ == Type::String || type_ == Type::Xml) ? text_ : emptyText();
}

const std::string& Value::className() const { return type_ == Type::TypedObject ? text_ : emptyText(); }

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : undefinedValue();
}

const Value* Value::find(std::string_view key) const {
  if (!hasProperties()) return nullptr;
  // A linear scan in list order; a list passed to object() may hold a key twice, and then the
  // first one wins.
  for (const auto& p : properties_)
    if (p.key == key) return &p.value;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  if (!hasProperties()) return nullptr;
  for (auto& p : properties_)
    if (p.key == key) return &p.value;
  return nullptr;
}

// The returned reference points into the property list, so a later set() that appends may
// invalidate it.
Value& Value::set(std::string_view key, Value value) {
  if (!hasProperties()) becomeProperties(Type::Object);
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  properties_.push_back(Property{std::string(key), std::move(value)});
  return properties_.back().value;
}

bool Value::erase(std::string_view key) {
  if (!hasProperties()) return false;
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (it->key == key) {
      // Only the first match goes; returning at once also avoids using the iterator that erase()
      // invalidated.
      properties_.erase(it);
      return true;
    }
  }
  return false;
}

const Value& Value::operator[](std::size_t index) const {
  return isArray() && index < items_.size() ? items_[index] : undefinedValue();
}

std::size_t Value::size() const {
  if (type_ == Type::StrictArray) return items_.size();
  if (hasProperties()) return properties_.size();
  return 0;
}

// Taking the item by value lets a caller push an element of this same array, even when push_back
// reallocates the list.
void Value::push(Value item) {
  if (!isArray()) becomeItems();
  items_.push_back(std::move(item));
}

bool Value::operator==(const Value& other) const {
  // An object and an ECMA array with equal properties still differ.
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::Undefined:
    case Type::Null:
      return true;
    case Type::Number:
      return sameNumber(number_, other.number_);
    case Type::Boolean:
      return flag_ == other.flag_;
    case Type::String:
    case Type::Xml:
      return text_ == other.text_;
    case Type::Date:
      return sameNumber(number_, other.number_) && timeZone_ == other.timeZone_;
    case Type::StrictArray:
      return items_ == other.items_;
    case Type::Object:
    case Type::EcmaArray:
    case Type::TypedObject:
      // Property order counts, because the lists are compared element by element; text_ matters
      // for typed objects, where it is the class name.
      return text_ == other.text_ && properties_ == other.properties_;
  }
  return false;
}

std::string Value::debugString() const {
  std::string out;
  switch (type_) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Number: appendNumber(out, number_); return out;
    case Type::Boolean: return flag_ ? "true" : "false";
    case Type::String: appendQuoted(out, text_); return out;
    case Type::Xml: out = "xml:"; appendQuoted(out, text_); return out;
    // The time zone is left out, so two dates that compare unequal can print alike.
    case Type::Date: out = "date:"; appendNumber(out, number_); return out;
    case Type::StrictArray: {
      out = "[";
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        out += items_[i].debugString();
      }
      return out + "]";
    }
    // The three kinds share one form, with the class name in front for a typed object: a = 1 and b
    // = [true, null] give {"a":1,"b":[true,null]}.
    case Type::Object:
    case Type::EcmaArray:
    case Type::TypedObject: {
      if (type_ == Type::TypedObject) out = text_;
      out += '{';
      for (std::size_t i = 0; i < properties_.size(); ++i) {
        if (i) out += ',';
        appendQuoted(out, properties_[i].key);
        out += ':';
        out += properties_[i].value.debugString();
      }
      return out + "}";
    }
  }
  return out;
}

}  // namespace rt::amf0
