#pragma once

#include <cstdint>

namespace Wirely {

// The IPv4 address of `name` in network byte order: a dotted address as it is
// (255.255.255.255 excepted, which is looked up), else the resolver's answer. An
// unresolvable name raises "Cannot resolve address '<name>'" with `raise`, and
// gives 0xFFFFFFFF without it.
std::uint32_t ResolveAddress(const char* name, bool raise);

} // namespace Wirely
