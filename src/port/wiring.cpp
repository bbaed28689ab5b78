#include "port/wiring.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files.h"

namespace lptpic {

namespace {

constexpr std::array<PortPin, 17> kPins = {{
    {"STROBE", 1, PinRegister::Control, 0x01, true},
    {"D0", 2, PinRegister::Data, 0x01, false},
    {"D1", 3, PinRegister::Data, 0x02, false},
    {"D2", 4, PinRegister::Data, 0x04, false},
    {"D3", 5, PinRegister::Data, 0x08, false},
    {"D4", 6, PinRegister::Data, 0x10, false},
    {"D5", 7, PinRegister::Data, 0x20, false},
    {"D6", 8, PinRegister::Data, 0x40, false},
    {"D7", 9, PinRegister::Data, 0x80, false},
    {"ACK", 10, PinRegister::Status, 0x40, false},
    {"BUSY", 11, PinRegister::Status, 0x80, true},
    {"PAPER-END", 12, PinRegister::Status, 0x20, false},
    {"SELECT", 13, PinRegister::Status, 0x10, false},
    {"AUTOFEED", 14, PinRegister::Control, 0x02, true},
    {"ERROR", 15, PinRegister::Status, 0x08, false},
    {"INIT", 16, PinRegister::Control, 0x04, false},
    {"SELECT-IN", 17, PinRegister::Control, 0x08, true},
}};

// An adapter's bits by FTDI's bit-bang names, then by the FT232R's signals.
constexpr std::array<PortPin, 16> kAdapterPins = {{
    {"D0", 0, PinRegister::Data, 0x01, false},  {"D1", 1, PinRegister::Data, 0x02, false},
    {"D2", 2, PinRegister::Data, 0x04, false},  {"D3", 3, PinRegister::Data, 0x08, false},
    {"D4", 4, PinRegister::Data, 0x10, false},  {"D5", 5, PinRegister::Data, 0x20, false},
    {"D6", 6, PinRegister::Data, 0x40, false},  {"D7", 7, PinRegister::Data, 0x80, false},
    {"TXD", 0, PinRegister::Data, 0x01, false}, {"RXD", 1, PinRegister::Data, 0x02, false},
    {"RTS", 2, PinRegister::Data, 0x04, false}, {"CTS", 3, PinRegister::Data, 0x08, false},
    {"DTR", 4, PinRegister::Data, 0x10, false}, {"DSR", 5, PinRegister::Data, 0x20, false},
    {"DCD", 6, PinRegister::Data, 0x40, false}, {"RI", 7, PinRegister::Data, 0x80, false},
}};

constexpr const char* kFt232rText =
    "# An FT232R breakout board wired to the DB-25 plug of an AN589 board.\n"
    "data-out       = TXD   # D0, to pin 2\n"
    "clock          = RXD   # D1, to pin 3\n"
    "data-release   = RTS   # D2, to pin 4\n"
    "vpp            = CTS   # D3, to pin 5\n"
    "supply-off     = DTR   # D4, to pin 6\n"
    "mclr-to-supply = DSR   # D5, to pin 7\n"
    "data-in        = DCD   # D6, from pin 10 (ACK)\n";

std::span<const PortPin> pinsOf(PinSet set) {
    return set == PinSet::Adapter ? std::span<const PortPin>(kAdapterPins) : std::span<const PortPin>(kPins);
}

// One pin under two names (an adapter's bit) is still one pin.
bool samePin(const PortPin* a, const PortPin* b) {
    return a != nullptr && b != nullptr && a->reg == b->reg && a->mask == b->mask;
}

constexpr std::array<const char*, kLineCount> kLineKeys = {"data-out",       "clock",  "data-release", "vpp",
                                                           "supply-off",     "mclr-to-supply", "data-in"};

constexpr std::uint8_t kAckMask = 0x40;

// The AN589 board ties the status pins it does not use: BUSY and PAPER-END
// low, SELECT and ERROR high (what the start-up probe looks for).
bool heldByAn589(const PortPin& pin) { return pin.mask == 0x10 || pin.mask == 0x08; }

constexpr std::uint8_t withBit(std::uint8_t value, std::uint8_t mask, bool set) {
    return static_cast<std::uint8_t>(set ? value | mask : value & ~mask);
}

// The register bit that puts `level` on `pin`.
bool registerBit(const PortPin& pin, bool level) { return level != pin.inverted; }
// The level of `pin` in register value `reg`.
bool pinLevel(const PortPin& pin, std::uint8_t reg) { return ((reg & pin.mask) != 0) != pin.inverted; }

bool required(Line line) {
    return line == Line::DataOut || line == Line::Clock || line == Line::Vpp || line == Line::DataIn;
}

constexpr const char* kAn589Text =
    "# The programmer of Microchip application note AN589 (the default).\n"
    "data-out       = D0    # pin 2: to RB7\n"
    "clock          = D1    # pin 3: to RB6\n"
    "data-release   = D2    # pin 4: the chip drives RB7\n"
    "vpp            = D3    # pin 5: MCLR to the programming voltage\n"
    "supply-off     = D4    # pin 6: VDD off\n"
    "mclr-to-supply = D5    # pin 7: MCLR to VDD, the chip runs\n"
    "data-in        = ACK   # pin 10: from RB7\n";

// Only boards whose wiring is published are built in, each with its source.
constexpr std::array<BuiltInBoard, 1> kBoards = {{{"AN589", kAn589Text}}};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// A word from the file as an error shows it: quoted, short, printable.
std::string quoted(std::string_view s) {
    constexpr std::size_t kMax = 24;
    std::string out = "'";
    for (const char c : s.substr(0, kMax)) {
        out += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
    }
    return out + (s.size() > kMax ? "...'" : "'");
}

std::string joined(const auto& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : " ") + std::string(n);
    }
    return out;
}

const PortPin* pinNamed(std::string_view text, PinSet set) {
    const std::string name = lower(text);
    for (const PortPin& pin : pinsOf(set)) {
        if (name == lower(pin.name) || name == std::to_string(pin.number)) {
            return &pin;
        }
    }
    return nullptr;
}

std::optional<Line> lineNamed(std::string_view text) {
    const std::string key = lower(text);
    for (std::size_t i = 0; i < kLineCount; ++i) {
        if (key == kLineKeys[i]) {
            return static_cast<Line>(i);
        }
    }
    return std::nullopt;
}

// One row's value for `line`: "none", "PIN" or "!PIN"; the reason when it is none of them.
std::string wireOf(Line line, std::string_view value, Wire& out, PinSet set) {
    const std::string key = kLineKeys[static_cast<std::size_t>(line)];
    if (lower(value) == "none") {
        return required(line) ? key + " cannot be none: no board programs a chip without it" : "";
    }
    Wire wire;
    if (!value.empty() && value.front() == '!') {
        wire.inverted = true;
        value = trimmed(value.substr(1));
    }
    if (value.empty()) {
        return key + ": no pin after '='";
    }
    wire.pin = pinNamed(value, set);
    if (wire.pin == nullptr && set == PinSet::Adapter) {
        return key + ": unknown adapter pin " + quoted(value) + " (D0-D7, TXD RXD RTS CTS DTR DSR DCD RI, 0-7, or none)";
    }
    if (wire.pin == nullptr) {
        std::string names;
        for (const PortPin& pin : kPins) {
            names += (names.empty() ? "" : " ") + std::string(pin.name);
        }
        return key + ": unknown pin " + quoted(value) + " (" + names + ", none, or a pin number 1-17)";
    }
    const bool input = wire.pin->reg == PinRegister::Status;
    if (set == PinSet::Port && input != (line == Line::DataIn)) {
        return key + ": " + wire.pin->name + (input ? " is an input (a status pin)" : " is an output");
    }
    out = wire;
    return {};
}

// A wiring definition is a few hundred bytes; this is far more than any.
constexpr std::size_t kMaxWiringBytes = std::size_t{64} * 1024;

}  // namespace

std::span<const PortPin> portPins() { return kPins; }

std::span<const PortPin> adapterPins() { return kAdapterPins; }

const char* lineKey(Line line) {
    const auto index = static_cast<std::size_t>(line);
    return kLineKeys.at(index);
}

int Wiring::pinNumber(Line line) const {
    const Wire& w = wire(line);
    return w.pin != nullptr ? w.pin->number : 0;
}

int Wiring::outputLevel(Line line, int lines) const {
    // A board without a release line has an open-collector data output: a
    // high data out is what lets the chip drive the line.
    if (line == Line::DataOut && wire(Line::Release).pin == nullptr && (lines & (1 << static_cast<int>(Line::Release))) != 0) {
        return 1;
    }
    return (lines >> static_cast<int>(line)) & 1;
}

std::uint8_t Wiring::computeRegister(PinRegister reg, int lines) const {
    std::uint8_t out = 0;
    for (std::size_t i = 0; i < kOutputLines; ++i) {
        const Wire& w = wires_[i];
        if (w.pin != nullptr && w.pin->reg == reg) {
            const bool level = (outputLevel(static_cast<Line>(i), lines) != 0) != w.inverted;
            out = withBit(out, w.pin->mask, registerBit(*w.pin, level));
        }
    }
    return out;
}

int Wiring::computeLinesFrom(PinRegister reg, std::uint8_t value) const {
    int lines = 0;
    for (std::size_t i = 0; i < kOutputLines; ++i) {
        const Wire& w = wires_[i];
        if (w.pin != nullptr && w.pin->reg == reg && pinLevel(*w.pin, value) != w.inverted) {
            lines |= 1 << i;
        }
    }
    return lines;
}

void Wiring::tabulate() {
    controlMask_ = 0;
    for (std::size_t i = 0; i < kOutputLines; ++i) {
        if (const Wire& w = wires_[i]; w.pin != nullptr && w.pin->reg == PinRegister::Control) {
            controlMask_ |= w.pin->mask;
        }
    }
    for (std::size_t v = 0; v < 256; ++v) {
        const auto value = static_cast<std::uint8_t>(v);
        dataTable_[v] = computeRegister(PinRegister::Data, value);
        controlTable_[v] = computeRegister(PinRegister::Control, value);
        fromData_[v] = static_cast<std::uint8_t>(computeLinesFrom(PinRegister::Data, value));
        fromControl_[v] = static_cast<std::uint8_t>(computeLinesFrom(PinRegister::Control, value));
    }
    releaseFollowsData_ = wire(Line::Release).pin == nullptr;
}

std::uint8_t Wiring::lineStatus(std::uint8_t raw) const {
    const Wire& in = wire(Line::DataIn);
    if (in.pin == nullptr) {
        return raw;
    }
    const bool level = pinLevel(*in.pin, raw) != in.inverted;
    std::uint8_t out = raw;
    if (in.pin->mask != kAckMask) {
        out = withBit(out, in.pin->mask, registerBit(*in.pin, heldByAn589(*in.pin)));
    }
    return withBit(out, kAckMask, level);
}

std::uint8_t Wiring::boardStatus(std::uint8_t lineStatus) const {
    const Wire& in = wire(Line::DataIn);
    if (in.pin == nullptr) {
        return lineStatus;
    }
    const bool level = (lineStatus & kAckMask) != 0;
    std::uint8_t out = lineStatus;
    if (in.pin->mask != kAckMask) {
        out = withBit(out, kAckMask, true);  // ACK unconnected: it floats high
    }
    return withBit(out, in.pin->mask, registerBit(*in.pin, level != in.inverted));
}

const Wiring& an589Wiring() {
    static const Wiring wiring = [] {
        Wiring w;
        std::string error;
        (void)parseWiring(kAn589Text, "AN589", w, error);
        return w;
    }();
    return wiring;
}

std::span<const BuiltInBoard> builtInBoards() { return kBoards; }

const Wiring& ftdiBuiltInWiring() {
    static const Wiring wiring = [] {
        Wiring w;
        std::string error;
        (void)parseWiring(kFt232rText, "AN589", w, error, PinSet::Adapter);
        return w;
    }();
    return wiring;
}

bool parseWiring(std::string_view text, const std::string& name, Wiring& out, std::string& error, PinSet set) {
    std::array<Wire, kLineCount> wires{};
    std::array<int, kLineCount> rowOf{};  // 0: not given yet
    int row = 0;
    const auto fail = [&](int at, const std::string& what) {
        error = name + ":" + std::to_string(at) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++row;
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        content = trimmed(content.substr(0, content.find('#')));
        if (content.empty()) {
            continue;
        }
        const std::size_t eq = content.find('=');
        if (eq == std::string_view::npos) {
            return fail(row, "expected LINE = PIN, not " + quoted(content));
        }
        const std::string_view key = trimmed(content.substr(0, eq));
        const auto line = lineNamed(key);
        if (!line) {
            return fail(row, "unknown line " + quoted(key) + " (" + joined(kLineKeys) + ")");
        }
        const auto index = static_cast<std::size_t>(*line);
        if (rowOf[index] != 0) {
            return fail(row, std::string(kLineKeys[index]) + " given twice (first on row " +
                                 std::to_string(rowOf[index]) + ")");
        }
        Wire wire;
        if (std::string why = wireOf(*line, trimmed(content.substr(eq + 1)), wire, set); !why.empty()) {
            return fail(row, why);
        }
        for (std::size_t other = 0; other < kLineCount; ++other) {
            if (samePin(wires[other].pin, wire.pin)) {
                return fail(row, std::string(wire.pin->name) + " already carries " + kLineKeys[other] + " (row " +
                                     std::to_string(rowOf[other]) + ")");
            }
        }
        wires[index] = wire;
        rowOf[index] = row;
    }
    for (std::size_t i = 0; i < kLineCount; ++i) {
        if (rowOf[i] == 0) {
            return fail(std::max(row, 1), std::string("end of the definition without ") + kLineKeys[i] +
                                              " (every line needs a pin, or none)");
        }
    }
    out = Wiring(name, wires);
    return true;
}

std::string wiringText(const Wiring& wiring) {
    std::string out = "# " + wiring.name() + "\n";
    for (std::size_t i = 0; i < kLineCount; ++i) {
        const Wire& w = wiring.wire(static_cast<Line>(i));
        out += std::string(kLineKeys[i]) + " = " +
               (w.pin == nullptr ? std::string("none") : (w.inverted ? "!" : "") + std::string(w.pin->name)) + "\n";
    }
    return out;
}

bool loadWiring(const std::string& nameOrFile, Wiring& out, std::string& error, PinSet set) {
    const auto* builtIn = std::find_if(kBoards.begin(), kBoards.end(),
                                       [&](const BuiltInBoard& b) { return lower(nameOrFile) == lower(b.name); });
    if (builtIn != kBoards.end()) {
        return parseWiring(set == PinSet::Adapter ? kFt232rText : builtIn->text, builtIn->name, out, error, set);
    }
    // Only a regular file is read, so that a FIFO or a device named can neither block nor feed it for ever.
    std::string text;
    std::string reason;
    switch (readSmallFile(nameOrFile, kMaxWiringBytes, text, reason)) {
        case FileRead::Read:
            return parseWiring(text, nameOrFile, out, error, set);
        case FileRead::TooLarge:
            error = nameOrFile + ": too large for a wiring definition";
            return false;
        case FileRead::Missing:
            reason = std::strerror(ENOENT);
            break;
        case FileRead::Failed:
            break;
    }
    std::string names;
    for (const BuiltInBoard& board : kBoards) {
        names += (names.empty() ? "" : ", ") + std::string(board.name);
    }
    error = nameOrFile + ": " + reason + " (and no built-in board is called so: " + names + ")";
    return false;
}

}  // namespace lptpic
