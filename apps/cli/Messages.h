#pragma once
// What the tools echo of their input in a message. Input can be anything a script hands over: a megabyte
// line, terminal escape sequences, NUL bytes, broken UTF-8. A message shows it escaped (so nothing in it
// acts on the terminal) and cut (so a message stays a line a person reads):
//   - printable ASCII and valid UTF-8 outside the control ranges stand as they are;
//   - \0, \t, \n, \r for those bytes; any other control byte, and a byte of no valid UTF-8 sequence, as \xHH;
//     a control character of the C1 range (U+0080 to U+009F, which some terminals obey too) as \u00HH;
//   - past the limit, the rest gives way to "..." and the input's full length in bytes.
// A backslash stands as it is, so that escaping a message again (cleanedMessage over a text that holds a
// shownInput) changes nothing.

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::size_t shownInputLimit = 80;  // characters of the escaped form

// `input` as a message shows it, in single quotes: 'SA', '\x1b[31m', 'AAAA...' (1048576 bytes).
std::string shownInput(std::string_view input, std::size_t limit = shownInputLimit);

// A message built by someone else (the option parser, the board reader) that may hold input anywhere in it:
// escaped as above, each run of non-blank characters cut past a longer limit (so that a quoted input cut
// by shownInput stays whole), and the whole message cut past a few lines' length.
std::string cleanedMessage(std::string_view message);

}  // namespace cli
