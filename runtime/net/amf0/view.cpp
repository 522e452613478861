#include "runtime/net/amf0/view.h"

#include <cmath>
#include <string>

namespace rt::amf0 {

std::int64_t ValueView::asInt(std::int64_t fallback) const {
  if (!isNumber() || !std::isfinite(node_->number)) return fallback;
  const double t = std::trunc(node_->number);
  // 2^63 is exactly representable; anything at or past it does not fit.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return fallback;
  return static_cast<std::int64_t>(t);
}

ValueView ValueView::operator[](std::size_t index) const {
  if (index >= size()) return ValueView();
  // Only scalars below: the elements sit side by side.
  if (node_->subtreeSize == node_->count + 1) return ValueView(node_ + 1 + index);
  const detail::Node* p = node_ + 1;
  for (std::size_t i = 0; i < index; ++i) p += p->subtreeSize;
  return ValueView(p);
}

Value ValueView::toValue() const {
  Value out;
  fill(out);
  return out;
}

// Written into the fields of a fresh (undefined) value, and each property list and
// element list allocated once at its exact size.
void ValueView::fill(Value& out) const {
  const detail::Node& n = *node_;
  switch (n.type) {
    case Value::Type::Undefined:
      return;
    case Value::Type::Null:
      out.type_ = n.type;
      return;
    case Value::Type::Number:
      out.type_ = n.type;
      out.number_ = n.number;
      return;
    case Value::Type::Boolean:
      out.type_ = n.type;
      out.flag_ = n.flag;
      return;
    case Value::Type::Date:
      out.type_ = n.type;
      out.number_ = n.number;
      out.timeZone_ = n.timeZone;
      return;
    case Value::Type::String:
    case Value::Type::Xml:
      out.type_ = n.type;
      out.text_.assign(n.text, n.textLength);
      return;
    case Value::Type::StrictArray: {
      out.becomeItems();
      out.items_.resize(n.count);
      Value* item = out.items_.data();
      for (ValueView element : *this) element.fill(*item++);
      return;
    }
    case Value::Type::TypedObject:
    case Value::Type::Object:
    case Value::Type::EcmaArray: {
      out.becomeProperties(n.type);
      if (n.type == Value::Type::TypedObject) out.text_.assign(n.text, n.classNameLength);
      out.properties_.reserve(n.count);
      for (ValueView field : *this)
        field.fill(out.properties_.emplace_back(std::string_view(field.node_->key, field.node_->keyLength)).value);
      return;
    }
  }
}

}  // namespace rt::amf0
