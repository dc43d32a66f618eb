#pragma once
// The file of certificate authorities that a player names with --tls-ca, checked when the program starts:
// a file that cannot serve would otherwise show only later, as a lobby that cannot connect.

#include <string>

namespace net {

// Empty when `file` holds at least one certificate in PEM form, as a TLS connection loads it; otherwise
// what is wrong with it, in words that name the file.
std::string trustedAuthorityProblem(const std::string& file);

}  // namespace net
