// File-name entry: a name or path typed behind the current directory becomes `filename`.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/fsnames.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace lptpic {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFieldWidth = 11;
constexpr std::size_t kPathMax = PATH_MAX - 1;  // bytes, without the terminating zero
constexpr unsigned char kTab = 9;

bool isControl(unsigned char c) { return c < 32 || c == 127; }

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

// The directory as shown before the field: a long one keeps its end behind "...",
// so that it and the field stay on the prompt's row instead of wrapping below the box.
std::string shownDirectory(const std::string& dir) {
    constexpr std::size_t kMinShown = 10;
    const int room = kScreenCols - (screen().curX - 1) - static_cast<int>(kFieldWidth) - 1;
    return fitLeft(dir, std::max(static_cast<std::size_t>(std::max(room, 0)), kMinShown));
}

// The file-system path of typed text (CP866), as typed: absolute with a
// leading '/', under $HOME with a leading "~/", otherwise in place.dir.
// nullopt when a character has no place in the names' character set.
std::optional<std::string> resolved(std::string_view typed, const NamePlace& place) {
    std::optional<std::string> name = cp866ToName(typed, place.charset);
    if (!name || name->starts_with('/')) {
        return name;
    }
    if (*name == "~" || name->starts_with("~/")) {
        if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
            std::string dir = home;
            while (dir.size() > 1 && dir.back() == '/') {
                dir.pop_back();
            }
            const std::string rest = name->substr(1);
            return dir == "/" && !rest.empty() ? rest : dir + rest;
        }
    }
    return place.dir + *name;
}

// Whether what is typed stays within the longest path the system takes.
bool fits(std::string_view typed, const NamePlace& place) {
    const std::optional<std::string> path = namedPath(typed, place);
    return path && path->size() <= kPathMax;
}

// The one-line field: the text from `first` on in `width` cells, the cursor
// on one of them or, at the end of the text, just behind the last.
struct Field {
    std::string& text;
    std::size_t cursor;
    std::size_t first;
    int x, y;  // the first cell, relative to the window
    std::size_t width;
};

void scrollToCursor(Field& f) {
    const std::size_t size = f.text.size();
    f.first = std::min({f.first, f.cursor, size > f.width ? size - f.width : 0});
    const std::size_t last = f.cursor == size ? f.width : f.width - 1;
    if (f.cursor - f.first > last) {
        f.first = f.cursor - last;
    }
}

void drawField(Field& f) {
    scrollToCursor(f);
    std::string shown = f.text.substr(f.first, f.width);
    shown.resize(f.width, ' ');
    gotoxy(f.x, f.y);
    outprintf("%s", shown.c_str());
    gotoxy(f.x + static_cast<int>(f.cursor - f.first), f.y);
}

// Puts `more` in at the cursor; a bell instead when the path would be too
// long or hold a character the names cannot.
void insert(Field& f, std::string_view more, const NamePlace& place) {
    std::string text = f.text;
    text.insert(f.cursor, more);
    if (!fits(text, place)) {
        outprintf("\a");
        return;
    }
    f.text = std::move(text);
    f.cursor += more.size();
}

// The keys that arrive as 0 and a scan code: the cursor keys and Del; the others do nothing here.
void extendedKey(Field& f, unsigned char key) {
    switch (key) {
        case scan::kLeft: f.cursor -= f.cursor > 0 ? 1 : 0; break;
        case scan::kRight: f.cursor += f.cursor < f.text.size() ? 1 : 0; break;
        case scan::kHome: f.cursor = 0; break;
        case scan::kEnd: f.cursor = f.text.size(); break;
        case scan::kDel:
            if (f.cursor < f.text.size()) {
                f.text.erase(f.cursor, 1);
            }
            break;
        default: break;
    }
}

struct DirEntry {
    std::string name;  // CP866
    bool directory;
};

// The entries of `dir` whose names (as CP866) begin with `stem`; hidden ones
// only for a stem that begins with a dot, as in a shell.
std::vector<DirEntry> entriesBeginning(const std::string& dir, std::string_view stem, const std::string& charset) {
    std::vector<DirEntry> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::optional<std::string> name = nameToCp866(it->path().filename().native(), charset);
        if (!name || !name->starts_with(stem) || hasControl(*name) ||
            (name->starts_with('.') && !stem.starts_with('.'))) {
            continue;
        }
        std::error_code dirEc;
        found.push_back(DirEntry{*name, it->is_directory(dirEc)});
    }
    return found;
}

}  // namespace

std::optional<std::string> namedPath(std::string_view typed, const NamePlace& place) {
    std::optional<std::string> path = resolved(typed, place);
    if (path) {
        // An extension is a dot behind the first character of the last component:
        // ".hidden" has none, "prog.v1.backup" has one.
        const std::string_view last = std::string_view(*path).substr(path->rfind('/') + 1);
        if (last.find('.', 1) == std::string_view::npos) {
            *path += ".hex";
        }
    }
    return path;
}

std::optional<std::string> completion(std::string_view typed, const NamePlace& place) {
    const std::size_t slash = typed.rfind('/');
    const std::size_t stemAt = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view stem = typed.substr(stemAt);
    std::optional<std::string> dir = place.dir.empty() ? std::string(".") : place.dir;
    if (stemAt > 0) {
        dir = resolved(typed.substr(0, stemAt), place);
    }
    if (!dir) {
        return std::nullopt;
    }
    const std::vector<DirEntry> found = entriesBeginning(*dir, stem, place.charset);
    if (found.empty()) {
        return std::nullopt;
    }
    if (found.size() == 1) {
        return found.front().name.substr(stem.size()) + (found.front().directory ? "/" : "");
    }
    std::string common = found.front().name;
    for (const DirEntry& e : found) {
        const auto differ = std::mismatch(common.begin(), common.end(), e.name.begin(), e.name.end());
        common.erase(differ.first, common.end());
    }
    if (common.size() == stem.size()) {
        return std::nullopt;
    }
    return common.substr(stem.size());
}

unsigned char vvodFname(std::string& string, const NamePlace& place) {
    const TextEntry entry;
    // The field never reaches the row's last column: a character there would move the cursor below.
    const auto room = static_cast<std::size_t>(std::max(kScreenCols - screen().curX, 1));
    Field f{string, string.size(), 0, wherex(), wherey(), std::min(kFieldWidth, room)};
    if (!string.empty()) {
        drawField(f);
    }
    _setcursortype(2);
    bool extended = false;  // a 0 came: the next code is a scan code, not a character
    unsigned char letter = 0;
    for (;;) {
        letter = static_cast<unsigned char>(getch());
        if (extended) {
            extended = false;
            extendedKey(f, letter);
        } else if (letter == 0) {
            extended = true;
            continue;
        } else if (letter == kKeyEnter || letter == kKeyEsc) {
            break;
        } else if (letter == kKeyBackspace) {
            if (f.cursor > 0) {
                f.text.erase(--f.cursor, 1);
            }
        } else if (letter == kTab) {
            const std::optional<std::string> more = completion(std::string_view(f.text).substr(0, f.cursor), place);
            if (more) {
                insert(f, *more, place);
            } else {
                outprintf("\a");
            }
        } else if (!isControl(letter) && letter != ' ') {
            insert(f, std::string(1, static_cast<char>(letter)), place);
        }
        drawField(f);
    }
    _setcursortype(0);
    return letter;
}

std::string shownFilename(std::size_t besides) {
    // The last column stays free: a character there would move the cursor below the row.
    const std::size_t room = kScreenCols - 1 > besides ? kScreenCols - 1 - besides : 0;
    return fitLeft(shownName(filename), room);
}

unsigned char pathName() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    NamePlace place{ec ? std::string{} : cwd.string(), nameCharset()};
    if (!place.dir.empty() && place.dir.back() != '/') {
        place.dir += '/';
    }
    outprintf("%s", shownDirectory(shownName(place.dir, place.charset)).c_str());

    std::string typed;
    const unsigned char result = vvodFname(typed, place);
    // Only a name that is used replaces the buffer's: Esc leaves it as it was.
    if (result == kKeyEnter) {
        // Every character was checked as it came, so the path is there.
        filename = namedPath(typed, place).value_or(std::string{});
    }
    return result;
}

}  // namespace lptpic
