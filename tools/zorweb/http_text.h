// Text as HTTP's header fields hold it.
#pragma once

#include <string_view>

namespace zor::web {

// `text` without the spaces and tabs HTTP allows around a value or a piece
// of one.
inline std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace zor::web
