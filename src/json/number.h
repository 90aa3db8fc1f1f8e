// Number conversion and the text form of numbers.
#pragma once

#include <cstdint>
#include <string>

#include "json/error.h"
#include "json/value.h"

namespace corvane::json {

/// The double of significand * 10^exponent, computed with one multiplication or division by the
/// double nearest to the power of ten (tiny values first divide by 1e308 as often as needed), so
/// the result may differ from the correctly rounded one in the last bit. Positive; the caller
/// applies the sign. Fails with "number out of range" (no position) when the product is infinite.
Parsed<double> float_from_parts(std::uint64_t significand, std::int32_t exponent);

/// The text form of a finite double: shortest round-trip digits; plain notation with at least one
/// fraction digit when the decimal exponent lies in [-5, 15] (1.0, 100.0, 0.00001), otherwise
/// scientific (1e+16, 1.5e-7, 5e-324); zero as 0.0 or -0.0.
std::string format_float(double d);

/// An integer in decimal, a double by format_float.
std::string format_number(const Number& n);

}  // namespace corvane::json
