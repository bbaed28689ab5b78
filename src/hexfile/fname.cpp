// File-name entry: a name typed in the current directory becomes `filename`.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace lptpic {

namespace {

constexpr int kFieldWidth = 11;
constexpr std::size_t kNameChars = 8;
constexpr std::size_t kExtChars = 4;  // the dot and three more

bool isControl(unsigned char c) { return c < 32 || c == 127; }

// The directory as shown before the field: a long one keeps its end behind "...",
// so that it and the field stay on the prompt's row instead of wrapping below the box.
std::string shownDirectory(const std::string& dir) {
    constexpr std::size_t kMinShown = 10;
    const int room = kScreenCols - (screen().curX - 1) - kFieldWidth - 1;
    return fitLeft(dir, std::max(static_cast<std::size_t>(std::max(room, 0)), kMinShown));
}

}  // namespace

unsigned char vvodFname(std::array<unsigned char, 13>& string) {
    std::int8_t i = 0;
    unsigned char letter = 0;
    const TextEntry field;
    _setcursortype(2);
    do {
        letter = static_cast<unsigned char>(getch());
        // The scan codes of Left and Right arrive after a 0 and read as K and M.
        if (!isControl(letter) && letter != scan::kLeft && letter != scan::kRight && letter != ' ' &&
            i < kFieldWidth) {
            outprintf("%c", letter);
            string[static_cast<unsigned char>(i)] = letter;
            ++i;
        }
        if (letter == kKeyBackspace && i > 0) {
            outprintf("\b \b");
            --i;
            string[static_cast<unsigned char>(i)] = 0;
        } else if (letter == scan::kLeft && i > 0) {
            outprintf("\b");
            --i;
        } else if (letter == scan::kRight && i < kFieldWidth - 1) {
            gotoxy(wherex() + 1, wherey());
            ++i;
        }
    } while (letter != kKeyEnter && letter != kKeyEsc);
    _setcursortype(0);
    return letter;
}

std::string shownFilename(std::size_t besides) {
    // The last column stays free: a character there would move the cursor below the row.
    const std::size_t room = kScreenCols - 1 > besides ? kScreenCols - 1 - besides : 0;
    return fitLeft(utf8ToCp866(filename), room);
}

unsigned char pathName() {
    std::array<unsigned char, 13> string{};
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    std::string dir = ec ? std::string{} : cwd.string();
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    filename = dir;
    outprintf("%s", shownDirectory(utf8ToCp866(dir)).c_str());

    const unsigned char result = vvodFname(string);

    const std::string typed(reinterpret_cast<const char*>(string.data()),
                            ::strnlen(reinterpret_cast<const char*>(string.data()), string.size()));
    std::string file;
    std::string ext;
    const std::size_t dot = typed.find('.');
    if (dot != std::string::npos) {
        file = typed.substr(0, std::min(dot, kNameChars));
        ext = typed.substr(dot, kExtChars);
    } else {
        file = typed.substr(0, kNameChars);
        ext = ".hex";
    }
    // Typed in CP866; the file system knows names in UTF-8.
    filename = dir + cp866ToUtf8(file + ext);
    return result;
}

}  // namespace lptpic
