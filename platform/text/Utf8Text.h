#pragma once

#include <string_view>

namespace qm::platform
{
// A strict UTF-8 check: no overlong forms, no surrogates, nothing above
// U+10FFFF, no NUL. Every text that becomes a path passes it first: an
// overlong NUL or a surrogate would otherwise be decoded into another name
// (one cut short at the NUL names another file). Any thread.
bool isValidUtf8(std::string_view text);
} // namespace qm::platform
