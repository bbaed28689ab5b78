#include "sim/state_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "sim/wide_model.h"

namespace lptpic::sim {

namespace {

std::string hex4(unsigned v) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "%04X", v & 0xFFFFU);
    return buf.data();
}

// As printed on the chip ("PIC16F84"), for messages.
std::string chipName(int device) { return std::string(chipInfo(device).name); }

// Text of the file as a message shows it: a control or non-ASCII byte as '?'.
std::string shown(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(),
        [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < ' ' || byte >= 0x7F;
        },
        '?');
    return out;
}

// A hexadecimal number (0x optional) that is the whole of `text`, or nullopt.
std::optional<unsigned long> wholeHex(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The device of a state file's first row, "device NAME"; empty, with the
// reason in `what`, where the row is none or names no device.
std::optional<std::size_t> deviceRow(const std::string& first, std::istream& words, std::string& what) {
    std::string deviceWord;
    if (first != "device" || !(words >> deviceWord)) {
        what = "expected 'device NAME' first";
        return std::nullopt;
    }
    const auto found = deviceWord.find('\0') == std::string::npos ? deviceByName(deviceWord) : std::nullopt;
    if (!found) {
        what = "unknown device '" + shown(deviceWord) + "'";
    }
    return found;
}

// The rows of a state file that hold something: `row(first, words)` for
// each, its first word and the rest (a '#' begins a comment); a row that
// returns false stops the reading. `lineNo` is left on the last row read,
// `blank` false once a row held more than white space.
template <class Row>
bool eachRow(std::istream& in, int& lineNo, bool& blank, Row row) {
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        blank = blank && line.find_first_not_of(" \t\r\v\f") == std::string::npos;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        if (!row(first, words)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool readState(std::istream& in, const std::string& name, std::optional<int> required, ChipMemory& out,
               std::string& error) {
    const auto fail = [&](int lineNo, const std::string& what) {
        error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    int lineNo = 0;
    bool haveDevice = false;
    bool blank = true;  // nothing but white space so far
    const bool read = eachRow(in, lineNo, blank, [&](const std::string& first, std::istringstream& words) {
        if (!haveDevice) {
            std::string what;
            const std::optional<std::size_t> found = deviceRow(first, words, what);
            if (!found) {
                return fail(lineNo, what);
            }
            const auto device = static_cast<int>(*found);
            if (widePart(deviceInfo(*found).short_) != nullptr) {
                // The 8-bit-command chips keep their memory only while the program runs.
                return fail(lineNo, "the simulator keeps no state file of a " + chipName(device));
            }
            if (isPic18(*found)) {
                // Read into the PIC18F chip, which a board is made with for a device it is given.
                return fail(lineNo, "the state file of a " + chipName(device) +
                                        " is read with the device in the port (sim:" +
                                        std::string(chipInfo(device).short_) + ",state=FILE)");
            }
            if (required && device != *required) {
                error = name + ": holds a " + chipName(device) + ", not the " + chipName(*required) + " asked for";
                return false;
            }
            out = ChipMemory(device);
            haveDevice = true;
            return true;
        }
        const auto base = first.back() == ':' ? wholeHex(std::string_view(first).substr(0, first.size() - 1))
                                              : std::nullopt;
        if (!base) {
            return fail(lineNo, "expected 'ADDR: WORD ...', got '" + shown(first) + "'");
        }
        auto addr = static_cast<unsigned>(std::min(*base, 0xFFFFUL));
        std::string token;
        while (words >> token) {
            const auto word = token.size() <= 4 ? wholeHex(token) : std::nullopt;
            if (!word) {
                return fail(lineNo, "bad word '" + shown(token) + "'");
            }
            const unsigned long value = *word;
            if (std::uint8_t* b = out.cellByte(addr)) {
                if (value > 0xFF) {
                    return fail(lineNo, "data byte " + hex4(addr) + " above FF");
                }
                *b = static_cast<std::uint8_t>(value);
            } else if (std::uint16_t* w = out.exactWord(addr)) {
                if (value > kBlank) {
                    return fail(lineNo, "word " + hex4(addr) + " above 3FFF");
                }
                *w = static_cast<std::uint16_t>(value);
            } else {
                return fail(lineNo, "address " + hex4(addr) + " is not in a " + chipName(out.device));
            }
            ++addr;
        }
        return true;
    });
    if (!read) {
        return false;
    }
    if (in.bad()) {
        error = name + ": " + std::strerror(errno);  // a directory, say
        return false;
    }
    if (blank) {
        error = name + ": empty (a state file begins with 'device NAME')";
        return false;
    }
    if (!haveDevice) {
        return fail(lineNo, "no 'device NAME' line");
    }
    return true;
}

bool readState(std::string_view text, const std::string& name, std::optional<int> required, ChipMemory& out,
               std::string& error) {
    std::istringstream in{std::string(text)};
    return readState(in, name, required, out, error);
}

std::string stateText(const ChipMemory& memory) {
    std::ostringstream out;
    out << "# Simulated chip: hexadecimal word address, then its words\n";
    out << "device " << chipInfo(memory.device).short_ << '\n';
    const auto row = [&out](unsigned addr, const auto& cells, std::size_t from, std::size_t count, int digits) {
        out << hex4(addr) << ':';
        for (std::size_t i = from; i < from + count; ++i) {
            std::array<char, 8> buf{};
            std::snprintf(buf.data(), buf.size(), " %0*X", digits, static_cast<unsigned>(cells[i]));
            out << buf.data();
        }
        out << '\n';
    };
    for (std::size_t a = 0; a < memory.prog.size(); a += 8) {
        row(static_cast<unsigned>(a), memory.prog, a, 8, 4);
    }
    if (keyedDevice(memory.device)) {
        row(kKeyedConfigBase, memory.config, 0, kKeyedBlock, 4);
        if (memory.configWords() > kKeyedBlock) {
            row(kKeyedCalBase, memory.config, kKeyedBlock, memory.configWords() - kKeyedBlock, 4);
        }
    } else {
        row(kConfigBase, memory.config, 0, kConfigWords, 4);
        if (memory.configWords() > kConfigWords) {
            row(kConfigBase + kConfigWords, memory.config, kConfigWords, memory.configWords() - kConfigWords, 4);
        }
    }
    for (std::size_t a = 0; a < memory.dataBytes(); a += 16) {
        row(dataBaseOf(memory.device) + static_cast<unsigned>(a), memory.data, a, 16, 2);
    }
    return out.str();
}

StateLoad loadStateFile(const std::string& path, std::optional<int> required, ChipMemory& out, std::string& error) {
    std::string text;
    std::string reason;
    switch (readSmallFile(path, kMaxStateBytes, text, reason)) {
        case FileRead::Read:
            return readState(text, path, required, out, error) ? StateLoad::Loaded : StateLoad::Failed;
        case FileRead::Missing:
            return StateLoad::Missing;
        case FileRead::TooLarge:
            error = path + ": too large for a state file (more than " + std::to_string(kMaxStateBytes) + " bytes)";
            return StateLoad::Failed;
        case FileRead::Failed:
            break;
    }
    error = path + ": " + reason;
    return StateLoad::Failed;
}

bool saveStateFile(const std::string& path, const ChipMemory& memory, std::string& error) {
    return replaceFile(path, stateText(memory), error);
}

namespace {

constexpr std::uint32_t kPic18EepromBase = 0xF00000;

// A byte of the PIC18F's file at `addr`, stored; false where the chip has none.
bool putPic18Byte(Pic18Chip& chip, std::uint32_t addr, std::uint8_t value) {
    const Pic18Part& part = chip.part();
    if (addr >= kPic18EepromBase && addr - kPic18EepromBase < part.eepromBytes) {
        chip.setEeprom(addr - kPic18EepromBase, value);
        return true;
    }
    const bool code = addr < part.codeBytes;
    const bool ids = addr >= kPic18IdBase && addr < kPic18IdBase + kPic18Ids;
    const bool config = addr >= kPic18ConfigBase && addr < kPic18ConfigBase + kPic18ConfigBytes;
    if (!code && !ids && !config) {
        return false;
    }
    chip.setByte(addr, value);
    return true;
}

std::string hex6(std::uint32_t v) {
    std::array<char, 12> buf{};
    std::snprintf(buf.data(), buf.size(), "%06X", static_cast<unsigned>(v & 0xFFFFFFU));
    return buf.data();
}

}  // namespace

bool readPic18State(std::string_view text, const std::string& name, Pic18Chip& chip, std::string& error) {
    const auto fail = [&](int lineNo, const std::string& what) {
        error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    const std::optional<std::size_t> own = deviceByName(chip.part().name);
    const std::string ownName = own ? chipName(static_cast<int>(*own)) : std::string(chip.part().name);
    std::istringstream in{std::string(text)};
    int lineNo = 0;
    bool haveDevice = false;
    bool blank = true;  // nothing but white space so far
    const bool read = eachRow(in, lineNo, blank, [&](const std::string& first, std::istringstream& words) {
        if (!haveDevice) {
            std::string what;
            const std::optional<std::size_t> found = deviceRow(first, words, what);
            if (!found) {
                return fail(lineNo, what);
            }
            if (found != own) {
                error = name;
                error += ": holds a " + chipName(static_cast<int>(*found));
                error += ", not the " + ownName + " asked for";
                return false;
            }
            haveDevice = true;
            return true;
        }
        const auto base = first.back() == ':' ? wholeHex(std::string_view(first).substr(0, first.size() - 1))
                                              : std::nullopt;
        if (!base || *base > 0xFFFFFFUL) {
            return fail(lineNo, "expected 'ADDR: BYTE ...', got '" + shown(first) + "'");
        }
        auto addr = static_cast<std::uint32_t>(*base);
        std::string token;
        while (words >> token) {
            const auto value = token.size() <= 2 ? wholeHex(token) : std::nullopt;
            if (!value) {
                return fail(lineNo, "bad byte '" + shown(token) + "'");
            }
            if (!putPic18Byte(chip, addr, static_cast<std::uint8_t>(*value))) {
                return fail(lineNo, "address " + hex6(addr) + " is not in a " + ownName);
            }
            ++addr;
        }
        return true;
    });
    if (!read) {
        return false;
    }
    if (blank) {
        error = name + ": empty (a state file begins with 'device NAME')";
        return false;
    }
    if (!haveDevice) {
        return fail(lineNo, "no 'device NAME' line");
    }
    return true;
}

std::string pic18StateText(const Pic18Chip& chip) {
    const Pic18Part& part = chip.part();
    std::ostringstream out;
    out << "# Simulated PIC18F chip: hexadecimal byte address, then its bytes\n";
    out << "device " << part.name << '\n';
    const auto rows = [&out](std::uint32_t from, std::uint32_t count, const auto& at) {
        for (std::uint32_t a = 0; a < count; a += 16) {
            out << hex6(from + a) << ':';
            for (std::uint32_t i = a; i < std::min(count, a + 16); ++i) {
                std::array<char, 8> buf{};
                std::snprintf(buf.data(), buf.size(), " %02X", static_cast<unsigned>(at(from + i)));
                out << buf.data();
            }
            out << '\n';
        }
    };
    const auto stored = [&chip](std::uint32_t addr) { return chip.byte(addr); };
    rows(0, part.codeBytes, stored);
    rows(kPic18IdBase, kPic18Ids, stored);
    rows(kPic18ConfigBase, kPic18ConfigBytes, stored);
    rows(kPic18EepromBase, part.eepromBytes,
         [&chip](std::uint32_t addr) { return chip.eeprom(addr - kPic18EepromBase); });
    return out.str();
}

StateLoad loadPic18StateFile(const std::string& path, Pic18Chip& chip, std::string& error) {
    std::string text;
    std::string reason;
    switch (readSmallFile(path, kMaxStateBytes, text, reason)) {
        case FileRead::Read: return readPic18State(text, path, chip, error) ? StateLoad::Loaded : StateLoad::Failed;
        case FileRead::Missing: return StateLoad::Missing;
        case FileRead::TooLarge:
            error = path + ": too large for a state file (more than " + std::to_string(kMaxStateBytes) + " bytes)";
            return StateLoad::Failed;
        case FileRead::Failed: break;
    }
    error = path + ": " + reason;
    return StateLoad::Failed;
}

bool savePic18StateFile(const std::string& path, const Pic18Chip& chip, std::string& error) {
    return replaceFile(path, pic18StateText(chip), error);
}

}  // namespace lptpic::sim
