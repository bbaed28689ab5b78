#include "platform/cp866.h"

namespace lptpic {

namespace {

void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0U | (u >> 6U));
        out += static_cast<char>(0x80U | (u & 0x3FU));
    } else {
        out += static_cast<char>(0xE0U | (u >> 12U));
        out += static_cast<char>(0x80U | ((u >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (u & 0x3FU));
    }
}

}  // namespace

std::string cp866ToUtf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (const char c : cp866) {
        appendUtf8(out, cp866ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string utf8ToCp866(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t len = 1;
        char32_t u = b;
        if ((b & 0xE0U) == 0xC0U) {
            len = 2;
            u = b & 0x1FU;
        } else if ((b & 0xF0U) == 0xE0U) {
            len = 3;
            u = b & 0x0FU;
        } else if ((b & 0xF8U) == 0xF0U) {
            len = 4;
            u = b & 0x07U;
        } else if (b >= 0x80) {
            u = 0xFFFD;  // stray continuation byte
        }
        std::size_t k = 1;
        for (; k < len && i + k < utf8.size(); ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0U) != 0x80U) {
                break;  // a broken sequence: the next byte starts a character of its own
            }
            u = (u << 6U) | (cont & 0x3FU);
        }
        if (k < len) {
            out += '?';
            i += k;
            continue;
        }
        const int c = unicodeToCp866(u);
        out += c < 0 ? '?' : static_cast<char>(c);
        i += len;
    }
    return out;
}

}  // namespace lptpic
