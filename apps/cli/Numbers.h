#pragma once
// One rule for every number on the command line: decimal digits only. No sign, no blank, no base prefix
// (0x10 is refused, not read as 16), no exponent; leading zeros are allowed and mean nothing (010 is ten).
// The option parser would otherwise read 0x2 as two and 010 as eight for some options and refuse them for
// others.

#include <cstdint>
#include <optional>
#include <string_view>

#include <CLI/CLI.hpp>

namespace cli {

inline constexpr const char* numberRule = "Numbers are written in decimal digits only (no sign, no 0x).";

// The number, or nothing when `text` breaks the rule or exceeds 2^64 - 1.
std::optional<std::uint64_t> parseDecimal(std::string_view text);

// For an option's transform: refuses what breaks the rule or lies outside [lowest, highest], naming the
// range, and hands the parser the number in plain digits.
CLI::Validator decimalIn(std::uint64_t lowest, std::uint64_t highest);

}  // namespace cli
