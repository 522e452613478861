#pragma once
// A decoded AMF0 value read in place: the decoder writes each value as one node of a
// flat array (a value's properties or elements follow it, each with its subtree), and
// texts point into the decoded bytes instead of being copied. Reading a field of a
// command or a record needs no allocation; toValue() makes the owning Value.
// A view is valid while its Document is neither read into again nor destroyed, and
// while the decoded bytes live.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"

namespace rt::amf0 {

namespace detail {
struct Node {
  Value::Type type;
  bool flag;
  std::uint16_t keyLength;
  std::uint16_t classNameLength;  // of a typed object, whose `text` is the class name
  std::int16_t timeZone;
  std::uint32_t subtreeSize;  // this node and every node of its properties or elements
  union {
    std::uint32_t count;       // properties or elements
    std::uint32_t textLength;  // of a string or XML text
  };
  const char* key;  // the name of the property this value is, else null
  union {
    double number;     // number, date
    const char* text;  // string or XML text, class name
  };
};
static_assert(sizeof(Node) <= 32, "a node stays within half a cache line");

inline const Node& undefinedNode() {
  static constexpr Node node{Value::Type::Undefined, false, 0, 0, 0, 1, {0}, nullptr, {0}};
  return node;
}
}  // namespace detail

class ValueView {
 public:
  // Undefined, like a missing field.
  ValueView() : node_(&detail::undefinedNode()) {}

  Value::Type type() const { return node_->type; }
  bool isUndefined() const { return type() == Value::Type::Undefined; }
  bool isNull() const { return type() == Value::Type::Null; }
  bool isNullOrUndefined() const { return isNull() || isUndefined(); }
  bool isNumber() const { return type() == Value::Type::Number; }
  bool isBoolean() const { return type() == Value::Type::Boolean; }
  bool isString() const { return type() == Value::Type::String; }
  bool isArray() const { return type() == Value::Type::StrictArray; }
  bool hasProperties() const {
    return type() == Value::Type::Object || type() == Value::Type::EcmaArray || type() == Value::Type::TypedObject;
  }

  // The same getters with defaults as Value's.
  double asNumber(double fallback = 0) const { return isNumber() ? node_->number : fallback; }
  std::int64_t asInt(std::int64_t fallback = 0) const;
  bool asBool(bool fallback = false) const { return isBoolean() ? node_->flag : fallback; }
  // The text of a string or XML value, else empty.
  std::string_view text() const {
    return type() == Value::Type::String || type() == Value::Type::Xml ? textField() : std::string_view();
  }
  std::string_view asString(std::string_view fallback) const {
    return type() == Value::Type::String || type() == Value::Type::Xml ? textField() : fallback;
  }
  double dateMs() const { return type() == Value::Type::Date ? node_->number : 0; }
  std::int16_t dateTimeZone() const { return type() == Value::Type::Date ? node_->timeZone : 0; }
  std::string_view className() const {
    return type() == Value::Type::TypedObject ? std::string_view(node_->text, node_->classNameLength) : std::string_view();
  }
  // The property name of this value inside an object, else empty.
  std::string_view key() const { return {node_->key, node_->keyLength}; }

  // Elements of an array or properties of an object, in order, each a view.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ValueView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ValueView;

    Iterator() = default;
    explicit Iterator(const detail::Node* node) : node_(node) {}
    ValueView operator*() const { return ValueView(node_); }
    Iterator& operator++() {
      node_ += node_->subtreeSize;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }

   private:
    const detail::Node* node_ = nullptr;
  };
  Iterator begin() const { return Iterator(node_ + 1); }
  Iterator end() const { return Iterator(node_ + node_->subtreeSize); }
  // Elements of an array or properties of an object, else 0.
  std::size_t size() const { return isArray() || hasProperties() ? node_->count : 0; }

  // The first property of that name; undefined when missing.
  ValueView operator[](std::string_view key) const {
    const detail::Node* found = findNode(key);
    return found ? ValueView(found) : ValueView();
  }
  bool has(std::string_view key) const { return findNode(key) != nullptr; }
  // An element of an array (or the n-th property); undefined when out of range. Direct
  // when every element is a scalar, else it steps over the elements before it: iterate
  // to visit them all.
  ValueView operator[](std::size_t index) const;
  ValueView at(std::size_t index) const { return (*this)[index]; }

  // The owning copy, as decode() gives it.
  Value toValue() const;

 private:
  friend class Document;
  explicit ValueView(const detail::Node* node) : node_(node) {}
  std::string_view textField() const { return {node_->text, node_->textLength}; }
  const detail::Node* findNode(std::string_view key) const {
    if (!hasProperties()) return nullptr;
    const detail::Node* end = node_ + node_->subtreeSize;
    for (const detail::Node* p = node_ + 1; p != end; p += p->subtreeSize)
      if (p->keyLength == key.size() && (key.empty() || std::memcmp(p->key, key.data(), key.size()) == 0)) return p;
    return nullptr;
  }
  void fill(Value& out) const;

  const detail::Node* node_;
};

// The nodes of one decoded value. Kept from message to message, it stops allocating
// once it has held the largest value.
class Document {
 public:
  // The value last read into this document; undefined before.
  ValueView root() const { return nodes_.empty() ? ValueView() : ValueView(nodes_.data()); }
  std::size_t nodeCount() const { return nodes_.size(); }
  void clear() { nodes_.clear(); }

 private:
  friend class Reader;
  std::vector<detail::Node> nodes_;
};

}  // namespace rt::amf0
