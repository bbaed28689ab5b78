// Device and field names are compared in capitals, whatever case they were typed in.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace lptpic {

inline std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

}  // namespace lptpic
