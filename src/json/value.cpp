/*
 * Builds a Value from a Number by storing only the member that its kind selects, in the matching
 * variant alternative.
 */
#include "json/value.h"

namespace corvane::json {

Value::Value(Number n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: v_ = n.u; break;
    case Number::Kind::Negative: v_ = n.i; break;
    case Number::Kind::Float: v_ = n.d; break;
  }
}

}  // namespace corvane::json
