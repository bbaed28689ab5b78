#include "term/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/cp866.h"

namespace lptpic {

namespace {

// What the PC shows for the control codes 0x00-0x1F when they sit in a cell.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// An iconv conversion that closes itself.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (valid()) {
            ::iconv_close(cd_);
        }
    }
    [[nodiscard]] bool valid() const {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv marks failure as (iconv_t)-1
        return cd_ != reinterpret_cast<iconv_t>(-1);
    }
    // The one character byte `b` stands for, or 0.
    char32_t decode(unsigned char b) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
        char in = static_cast<char>(b);
        std::array<unsigned char, 8> out{};
        char* inp = &in;
        auto* outp = reinterpret_cast<char*>(out.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        std::size_t inLeft = 1;
        std::size_t outLeft = out.size();
        if (::iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
            out.size() - outLeft != 4) {
            return 0;
        }
        return char32_t{out[0]} | char32_t{out[1]} << 8U | char32_t{out[2]} << 16U | char32_t{out[3]} << 24U;
    }

private:
    iconv_t cd_;
};

// The arms of a box-drawing character: up, down, left, right.
enum : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// Every box-drawing character of CP866, single and double lines alike, with its arms.
constexpr std::array<std::pair<char32_t, unsigned>, 40> kBoxes = {{
    {U'\u2502', kUp | kDown},         {U'\u2524', kUp | kDown | kLeft}, {U'\u2561', kUp | kDown | kLeft},
    {U'\u2562', kUp | kDown | kLeft}, {U'\u2556', kDown | kLeft},       {U'\u2555', kDown | kLeft},
    {U'\u2563', kUp | kDown | kLeft}, {U'\u2551', kUp | kDown},         {U'\u2557', kDown | kLeft},
    {U'\u255D', kUp | kLeft},         {U'\u255C', kUp | kLeft},         {U'\u255B', kUp | kLeft},
    {U'\u2510', kDown | kLeft},       {U'\u2514', kUp | kRight},        {U'\u2534', kUp | kLeft | kRight},
    {U'\u252C', kDown | kLeft | kRight}, {U'\u251C', kUp | kDown | kRight}, {U'\u2500', kLeft | kRight},
    {U'\u253C', kUp | kDown | kLeft | kRight}, {U'\u255E', kUp | kDown | kRight}, {U'\u255F', kUp | kDown | kRight},
    {U'\u255A', kUp | kRight},        {U'\u2554', kDown | kRight},      {U'\u2569', kUp | kLeft | kRight},
    {U'\u2566', kDown | kLeft | kRight}, {U'\u2560', kUp | kDown | kRight}, {U'\u2550', kLeft | kRight},
    {U'\u256C', kUp | kDown | kLeft | kRight}, {U'\u2567', kUp | kLeft | kRight}, {U'\u2568', kUp | kLeft | kRight},
    {U'\u2564', kDown | kLeft | kRight}, {U'\u2565', kDown | kLeft | kRight}, {U'\u2559', kUp | kRight},
    {U'\u2558', kUp | kRight},        {U'\u2552', kDown | kRight},      {U'\u2553', kDown | kRight},
    {U'\u256B', kUp | kDown | kLeft | kRight}, {U'\u256A', kUp | kDown | kLeft | kRight}, {U'\u2518', kUp | kLeft},
    {U'\u250C', kDown | kRight},
}};

// The VT100 line-drawing key of a shape (the letter in the terminal's acsc).
constexpr char lineKey(unsigned arms) {
    switch (arms) {
        case kUp | kDown: return 'x';
        case kLeft | kRight: return 'q';
        case kDown | kRight: return 'l';
        case kDown | kLeft: return 'k';
        case kUp | kRight: return 'm';
        case kUp | kLeft: return 'j';
        case kUp | kDown | kRight: return 't';
        case kUp | kDown | kLeft: return 'u';
        case kDown | kLeft | kRight: return 'w';
        case kUp | kLeft | kRight: return 'v';
        default: return 'n';
    }
}

constexpr char32_t lineLookAlike(unsigned arms) {
    if (arms == (kUp | kDown)) {
        return U'|';
    }
    return arms == (kLeft | kRight) ? U'-' : U'+';
}

// The other characters of CP866 (and of the PC's control glyphs) that have a stand-in.
constexpr std::array<std::pair<char32_t, Glyph>, 41> kStandIns = {{
    {U'\u2591', {U'#', 'a'}}, {U'\u2592', {U'#', 'a'}}, {U'\u2593', {U'#', 'a'}},
    {U'\u2588', {U'#', '0'}}, {U'\u2584', {U'#', '0'}}, {U'\u258C', {U'#', '0'}},
    {U'\u2590', {U'#', '0'}}, {U'\u2580', {U'#', '0'}}, {U'\u25A0', {U'#', 0}},
    {U'\u00B0', {U'o', 'f'}}, {U'\u2219', {U'.', '~'}}, {U'\u00B7', {U'.', '~'}},
    {U'\u2022', {U'o', '~'}}, {U'\u221A', {U'v', 0}},   {U'\u2116', {U'N', 0}},
    {U'\u00A4', {U'*', 0}},   {U'\u00A0', {U' ', 0}},   {U'\u0401', {U'E', 0}},
    {U'\u0451', {U'e', 0}},   {U'\u0404', {U'E', 0}},   {U'\u0454', {U'e', 0}},
    {U'\u0407', {U'I', 0}},   {U'\u0457', {U'i', 0}},   {U'\u040E', {U'Y', 0}},
    {U'\u045E', {U'y', 0}},   {U'\u2666', {U'+', '`'}}, {U'\u25BA', {U'>', '+'}},
    {U'\u2192', {U'>', '+'}}, {U'\u25C4', {U'<', ','}}, {U'\u2190', {U'<', ','}},
    {U'\u25B2', {U'^', '-'}}, {U'\u2191', {U'^', '-'}}, {U'\u25BC', {U'v', '.'}},
    {U'\u2193', {U'v', '.'}}, {U'\u2195', {U'|', 0}},   {U'\u2194', {U'-', 0}},
    {U'\u203C', {U'!', 0}},   {U'\u25CB', {U'o', 0}},   {U'\u25D8', {U'#', 0}},
    {U'\u25D9', {U'#', 0}},   {U'\u2302', {U'^', 0}},
}};

}  // namespace

std::optional<Charset> Charset::singleByte(const std::string& name) {
    Converter conv("UTF-32LE", name.c_str());
    if (!conv.valid()) {
        return std::nullopt;
    }
    for (unsigned b = 0x20; b < 0x7F; ++b) {
        if (conv.decode(static_cast<unsigned char>(b)) != b) {
            return std::nullopt;
        }
    }
    Charset cs;
    cs.high_.emplace();
    for (std::size_t i = 0; i < cs.high_->size(); ++i) {
        (*cs.high_)[i] = conv.decode(static_cast<unsigned char>(0x80 + i));
    }
    return cs;
}

bool Charset::canShow(char32_t u) const {
    if (!high_ || u < 0x80) {
        return true;
    }
    return std::find(high_->begin(), high_->end(), u) != high_->end();
}

bool Charset::showsRussian() const {
    for (char32_t u = 0x0410; u <= 0x044F; ++u) {
        if (!canShow(u)) {
            return false;
        }
    }
    return canShow(0x0401) && canShow(0x0451);
}

char32_t cellCharacter(unsigned char cell) {
    if (cell < 0x20) {
        return kControlGlyphs[cell];
    }
    return cell == 0x7F ? U'\u2302' : cp866ToUnicode(cell);
}

Glyph standIn(char32_t u) {
    if (const auto* box = std::find_if(kBoxes.begin(), kBoxes.end(), [u](const auto& b) { return b.first == u; });
        box != kBoxes.end()) {
        return Glyph{lineLookAlike(box->second), lineKey(box->second)};
    }
    if (const auto* other =
            std::find_if(kStandIns.begin(), kStandIns.end(), [u](const auto& entry) { return entry.first == u; });
        other != kStandIns.end()) {
        return other->second;
    }
    return Glyph{U'?', 0};
}

Glyph glyphOf(unsigned char cell, const Charset& charset) {
    const char32_t u = cellCharacter(cell);
    return charset.canShow(u) ? Glyph{u, 0} : standIn(u);
}

}  // namespace lptpic
