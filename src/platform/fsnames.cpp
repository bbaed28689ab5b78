#include "platform/fsnames.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/cp866.h"

namespace lptpic {

namespace {

constexpr const char* kUtf8 = "UTF-8";

// An iconv conversion that closes itself.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv() {
        if (valid()) {
            ::iconv_close(cd_);
        }
    }
    [[nodiscard]] bool valid() const {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv marks failure as (iconv_t)-1
        return cd_ != reinterpret_cast<iconv_t>(-1);
    }
    // The whole text converted; nullopt when a character does not convert
    // exactly, or with `lossy` a '?' for each byte that does not.
    std::optional<std::string> convert(std::string_view text, bool lossy) {
        constexpr auto kFailed = static_cast<std::size_t>(-1);
        std::string in(text);  // iconv wants its input writable
        char* inp = in.data();
        std::size_t inLeft = in.size();
        std::string out;
        std::array<char, 256> buf{};
        bool done = false;
        while (!done) {
            char* outp = buf.data();
            std::size_t outLeft = buf.size();
            // After the text, a call without input ends a stateful set's shift state.
            const bool ending = inLeft == 0;
            const std::size_t r = ending ? ::iconv(cd_, nullptr, nullptr, &outp, &outLeft)
                                         : ::iconv(cd_, &inp, &inLeft, &outp, &outLeft);
            out.append(buf.data(), buf.size() - outLeft);
            if (r == kFailed && errno == E2BIG) {
                continue;
            }
            if (r == kFailed) {
                if (!lossy) {
                    return std::nullopt;
                }
                if (ending) {
                    return out;
                }
                out += '?';
                ++inp;
                --inLeft;
            } else if (r != 0 && !lossy) {
                return std::nullopt;  // characters replaced by look-alikes
            } else {
                done = ending;
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

// The Russian alphabet in CP866: А-п, р-я, Ё and ё.
std::string russianLetters() {
    std::string letters;
    for (int c = 0x80; c <= 0xAF; ++c) {
        letters += static_cast<char>(c);
    }
    for (int c = 0xE0; c <= 0xF1; ++c) {
        letters += static_cast<char>(c);
    }
    return letters;
}

// A set with ASCII as it is and every Russian letter in one byte.
bool oneByteRussian(const std::string& charset) {
    Iconv conv(charset, kUtf8);
    if (!conv.valid()) {
        return false;
    }
    std::string ascii;
    for (char c = ' '; c < '\x7F'; ++c) {
        ascii += c;
    }
    const std::string letters = russianLetters();
    const std::optional<std::string> out = conv.convert(ascii + cp866ToUtf8(letters), false);
    return out && out->size() == ascii.size() + letters.size() && out->compare(0, ascii.size(), ascii) == 0;
}

// UTF-8 that holds nothing CP866 lacks.
std::optional<std::string> utf8InCp866(const std::string& utf8) {
    std::string cp = utf8ToCp866(utf8);
    if (cp866ToUtf8(cp) != utf8) {
        return std::nullopt;
    }
    return cp;
}

}  // namespace

std::string nameCharset() {
    // The locale the environment names, whatever the program set for itself.
    const locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) {
        return kUtf8;
    }
    const char* codeset = ::nl_langinfo_l(CODESET, loc);
    std::string name = codeset != nullptr ? codeset : "";
    ::freelocale(loc);
    if (name == kUtf8 || !oneByteRussian(name)) {
        return kUtf8;
    }
    return name;
}

std::optional<std::string> cp866ToName(std::string_view cp866, const std::string& charset) {
    std::string utf8 = cp866ToUtf8(cp866);
    if (charset == kUtf8) {
        return utf8;
    }
    Iconv conv(charset, kUtf8);
    if (!conv.valid()) {
        return std::nullopt;
    }
    return conv.convert(utf8, false);
}

std::optional<std::string> nameToCp866(std::string_view name, const std::string& charset) {
    if (charset == kUtf8) {
        return utf8InCp866(std::string(name));
    }
    Iconv conv(kUtf8, charset);
    if (!conv.valid()) {
        return std::nullopt;
    }
    const std::optional<std::string> utf8 = conv.convert(name, false);
    return utf8 ? utf8InCp866(*utf8) : std::nullopt;
}

std::string shownName(std::string_view name, const std::string& charset) {
    if (charset != kUtf8) {
        if (Iconv conv(kUtf8, charset); conv.valid()) {
            return utf8ToCp866(conv.convert(name, true).value_or(std::string{}));
        }
    }
    return utf8ToCp866(name);
}

std::string shownName(std::string_view name) { return shownName(name, nameCharset()); }

}  // namespace lptpic
