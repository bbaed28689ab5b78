// The simulated AN589 board and the PIC16 chip in its socket.
#include "sim/sim.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace lptpic {

namespace {

constexpr std::array<const char*, 7> kDeviceNames = {"C83", "C84", "F83", "F84", "CE623", "CE624", "CE625"};
constexpr std::array<unsigned, 7> kProgWords = {0x200, 0x400, 0x200, 0x400, 0x200, 0x400, 0x800};

constexpr unsigned kConfigBase = 0x2000;  // ID 0x2000-0x2003, configuration 0x2007
constexpr unsigned kConfigWords = 8;
constexpr unsigned kConfigAddr = 0x2007;
constexpr unsigned kDataBase = 0x2100;
constexpr unsigned kDataBytes = 64;
constexpr std::uint16_t kBlank = 0x3FFF;

// Line bits as the board decodes them.
constexpr int kLineData = 0x01;
constexpr int kLineClock = 0x02;
constexpr int kLineRelease = 0x04;
constexpr int kLineVpp = 0x08;
constexpr int kLineSupplyOff = 0x10;
constexpr int kLineRun = 0x20;

constexpr int kStatusAttached = 0x90;  // not busy, selected
constexpr int kStatusFloating = 0xB0;  // an open port: reads as out of paper

// Chip commands as the chip decodes them.
constexpr int kLoadConfig = 0;
constexpr int kEraseSetup1 = 1;
constexpr int kLoadProg = 2;
constexpr int kLoadData = 3;
constexpr int kReadProg = 4;
constexpr int kReadData = 5;
constexpr int kIncrement = 6;
constexpr int kEraseSetup2 = 7;
constexpr int kBeginProg = 8;
constexpr int kEndProg = 14;

bool eepromDevice(int device) { return device < 4; }

std::optional<int> deviceByName(std::string_view name) {
    for (std::size_t i = 0; i < kDeviceNames.size(); ++i) {
        const std::string_view known = kDeviceNames[i];
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

enum class Mode { Off, Reset, Run, Prog };

Mode modeOf(int lines) {
    if ((lines & kLineSupplyOff) != 0) {
        return Mode::Off;
    }
    if ((lines & kLineVpp) != 0) {
        return Mode::Prog;
    }
    return (lines & kLineRun) != 0 ? Mode::Run : Mode::Reset;
}

enum class Phase { Command, Load, Read };
enum class Latch { Prog, Data };

std::string hex4(unsigned v) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "%04X", v & 0xFFFFU);
    return buf.data();
}

}  // namespace

bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error) {
    SimOptions opt;
    if (arg.substr(0, 3) != "sim") {
        error = "not a simulator port: " + std::string(arg);
        return false;
    }
    std::string_view rest = arg.substr(3);
    if (!rest.empty() && rest.front() == ':') {
        const std::size_t end = rest.find(',');
        const std::string_view name = rest.substr(1, end == std::string_view::npos ? rest.npos : end - 1);
        const auto device = deviceByName(name);
        if (!device) {
            error = "unknown simulated device '" + std::string(name) +
                    "' (one of C83 C84 F83 F84 CE623 CE624 CE625)";
            return false;
        }
        opt.device = *device;
        opt.deviceGiven = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    while (!rest.empty()) {
        if (rest.front() != ',') {
            error = "bad simulator port '" + std::string(arg) + "' (sim[:DEVICE][,state=FILE][,fast])";
            return false;
        }
        rest.remove_prefix(1);
        const std::size_t end = rest.find(',');
        const std::string_view item = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (item == "fast") {
            opt.fast = true;
        } else if (item.substr(0, 6) == "state=") {
            opt.stateFile = std::string(item.substr(6));
            if (opt.stateFile.empty()) {
                error = "simulator option state= needs a file name";
                return false;
            }
        } else {
            error = "unknown simulator option '" + std::string(item) + "' (state=FILE or fast)";
            return false;
        }
    }
    out = std::move(opt);
    return true;
}

struct SimPort::Impl {
    Impl(const SimOptions& options, Clock& c) : opt(options), clock(c) {}

    SimOptions opt;
    Clock& clock;
    std::string failure;

    // The chip's memories.
    std::vector<std::uint16_t> prog;
    std::array<std::uint16_t, kConfigWords> config{};
    std::array<std::uint8_t, kDataBytes> data{};

    // Faults and counters, by chip word address.
    std::set<unsigned> failing;
    std::map<unsigned, int> pulsesNeeded;
    std::map<unsigned, std::pair<std::uint16_t, std::uint16_t>> stuck;
    std::map<unsigned, int> pulses;
    std::map<unsigned, int> fullPulses;  // those long enough to program
    int cutShort = 0;
    bool dirty = false;  // changed since the state file was written
    // Set while a call runs: a call that arrives meanwhile comes from a signal
    // handler (the emergency switch-off) and must not touch the file or the
    // heap; nor must one that comes from the emergency hooks between calls.
    volatile std::sig_atomic_t busy = 0;
    volatile std::sig_atomic_t interrupting = 0;
    bool noChip = false;
    bool noProgrammer = false;

    // Lines and the chip's serial state.
    int lines = 0x34;  // the board starts unpowered
    Mode mode = Mode::Off;
    bool listening = false;  // in programming mode, entered from power-up
    Phase phase = Phase::Command;
    int bits = 0;
    int shift = 0;
    unsigned counter = 0;
    std::uint16_t latch = kBlank;
    Latch latchKind = Latch::Prog;
    std::array<int, 2> lastCommands{-1, -1};  // the erase sequence is told by the two before begin
    int frameCommand = kLoadProg;              // the command whose data frame is being clocked
    std::optional<std::uint16_t> readValue;  // empty: the chip leaves the line alone
    bool driving = false;
    int drivenBit = 1;

    // A begun EEPROM cycle or erase, waiting for its time.
    struct Pending {
        bool erase = false;
        bool dataMemory = false;
        unsigned addr = 0;
        std::uint16_t value = 0;
        std::uint64_t startUs = 0;
    };
    std::optional<Pending> pending;
    // An EPROM pulse in progress.
    struct Pulse {
        unsigned addr = 0;
        std::uint16_t value = 0;
        std::uint64_t startUs = 0;
    };
    std::optional<Pulse> pulse;

    [[nodiscard]] bool eeprom() const { return eepromDevice(opt.device); }
    [[nodiscard]] unsigned progWords() const { return kProgWords[static_cast<std::size_t>(opt.device)]; }

    void blank() {
        prog.assign(progWords(), kBlank);
        config.fill(kBlank);
        data.fill(0xFF);
    }

    // Storage behind a chip word address, or null for an address the chip lacks.
    std::uint16_t* cellWord(unsigned addr) {
        if (addr < kConfigBase) {
            return &prog[addr % progWords()];
        }
        if (addr < kConfigBase + kConfigWords) {
            return &config[addr - kConfigBase];
        }
        return nullptr;
    }
    // As cellWord, without the wrap of program memory: only the chip's own addresses.
    std::uint16_t* exactWord(unsigned addr) {
        return addr < progWords() || addr >= kConfigBase ? cellWord(addr) : nullptr;
    }
    std::uint8_t* cellByte(unsigned addr) {
        if (eeprom() && addr >= kDataBase && addr < kDataBase + kDataBytes) {
            return &data[addr - kDataBase];
        }
        return nullptr;
    }

    [[nodiscard]] std::uint16_t protectBits() const { return eeprom() ? 0x3FF0 : 0x3F30; }
    [[nodiscard]] bool isProtected() const {
        return (config[kConfigAddr - kConfigBase] & protectBits()) != protectBits();
    }

    std::uint16_t applyStuck(unsigned addr, std::uint16_t v) const {
        const auto it = stuck.find(addr);
        if (it == stuck.end()) {
            return v;
        }
        return static_cast<std::uint16_t>((v & ~it->second.first) | (it->second.second & it->second.first));
    }

    // What the read commands see: data memory only through the data-memory
    // command, whose addresses are 0x2100 up; the program-side counter never
    // reaches it, however far it is incremented.
    std::optional<std::uint16_t> storedByte(unsigned addr) {
        if (const std::uint8_t* b = cellByte(addr)) {
            return applyStuck(addr, *b);
        }
        return std::nullopt;
    }
    std::optional<std::uint16_t> storedWord(unsigned addr) {
        if (const std::uint16_t* w = cellWord(addr)) {
            return applyStuck(addr, *w);
        }
        return std::nullopt;
    }

    // The chip word address the counter points at for program-side commands.
    [[nodiscard]] unsigned progAddress() const { return counter < kConfigBase ? counter % progWords() : counter; }
    [[nodiscard]] unsigned dataAddress() const { return kDataBase + (counter % kDataBytes); }

    // Ends a begun cycle: done if its time has passed, otherwise it is cut
    // short when something interrupts it, or kept waiting.
    void settle(bool interrupted) {
        if (!pending) {
            return;
        }
        if (clock.nowUs() - pending->startUs >= kEepromCycleUs) {
            const Pending done = *pending;
            pending.reset();
            commitCycle(done);
        } else if (interrupted) {
            pending.reset();
            ++cutShort;
        }
    }

    void commitCycle(const Pending& p) {
        dirty = true;
        if (p.erase) {
            blank();
            return;
        }
        if (failing.count(p.addr) != 0) {
            return;
        }
        if (p.dataMemory) {
            if (std::uint8_t* b = cellByte(p.addr)) {
                *b = static_cast<std::uint8_t>(p.value & 0xFF);
            }
        } else if (std::uint16_t* w = cellWord(p.addr)) {
            auto v = static_cast<std::uint16_t>(p.value & kBlank);
            if (p.addr == kConfigAddr) {
                // Protection once set goes only with the bulk erase: rewriting
                // the word cannot lift it and show the memory.
                v = static_cast<std::uint16_t>(v & (*w | ~protectBits()));
            }
            *w = v;
        }
    }

    void endPulse() {
        if (!pulse) {
            return;
        }
        const Pulse p = *pulse;
        pulse.reset();
        const unsigned addr = p.addr;
        const std::uint16_t value = p.value;
        ++pulses[addr];
        if (clock.nowUs() - p.startUs < kEpromPulseUs) {
            return;  // too short to program anything
        }
        const int given = ++fullPulses[addr];
        const auto need = pulsesNeeded.find(addr);
        if (failing.count(addr) != 0 || given < (need == pulsesNeeded.end() ? 1 : need->second)) {
            return;
        }
        if (std::uint16_t* w = cellWord(addr)) {
            *w = static_cast<std::uint16_t>(*w & value);  // EPROM bits only go from 1 to 0
            dirty = true;
        }
    }

    void setMode(Mode next) {
        if (next == mode) {
            return;
        }
        if (mode == Mode::Prog) {
            settle(true);
            pulse.reset();
        }
        if (next == Mode::Off && dirty && interrupting == 0 && !emergencyRunning()) {
            // Every operation ends unpowered: keep the chip then, since the
            // program may end without putting the board away.
            std::string ignored;
            (void)save(ignored);
        }
        if (next == Mode::Prog) {
            // The chip enters programming mode only when MCLR rises with
            // clock and data held low (a released data line floats high).
            const bool linesLow = (lines & (kLineClock | kLineData | kLineRelease)) == 0;
            listening = (mode == Mode::Off || mode == Mode::Reset) && linesLow;
            counter = 0;
            latch = kBlank;
            latchKind = Latch::Prog;
            lastCommands = {-1, -1};
        } else {
            listening = false;
        }
        phase = Phase::Command;
        bits = 0;
        shift = 0;
        driving = false;
        mode = next;
    }

    void increment() {
        counter = counter < kConfigBase ? (counter + 1) % kConfigBase : kConfigBase | ((counter + 1) & 0x1FFFU);
    }

    std::optional<std::uint16_t> readProg() {
        const unsigned addr = progAddress();
        if (addr < kConfigBase && isProtected()) {
            return std::uint16_t{0};
        }
        return storedWord(addr).value_or(kBlank);
    }

    void command(int c) {
        // The bulk erase: commands 1 and 7 right before begin-programming, on
        // the configuration word.
        const bool eraseArmed =
            lastCommands[0] == kEraseSetup1 && lastCommands[1] == kEraseSetup2 && counter == kConfigAddr;
        lastCommands = {lastCommands[1], c};
        switch (c) {
            case kLoadConfig:
                counter = kConfigBase;
                [[fallthrough]];
            case kLoadProg:
            case kLoadData:
                phase = Phase::Load;
                bits = 0;
                shift = 0;
                break;
            case kReadProg:
                readValue = readProg();
                phase = Phase::Read;
                bits = 0;
                break;
            case kReadData:
                readValue = eeprom() ? storedByte(dataAddress()) : std::nullopt;
                phase = Phase::Read;
                bits = 0;
                break;
            case kIncrement:
                increment();
                break;
            case kBeginProg:
                beginProgramming(eraseArmed);
                break;
            case kEndProg:
                if (!eeprom()) {
                    endPulse();
                }
                break;
            default:
                break;
        }
    }

    void beginProgramming(bool eraseArmed) {
        const unsigned addr = latchKind == Latch::Data ? dataAddress() : progAddress();
        if (!eeprom()) {
            if (latchKind == Latch::Prog) {
                pulse = Pulse{addr, latch, clock.nowUs()};
            }
            return;
        }
        Pending p;
        p.erase = eraseArmed;
        p.dataMemory = latchKind == Latch::Data;
        p.addr = addr;
        p.value = latch;
        p.startUs = clock.nowUs();
        if (!eraseArmed) {
            ++pulses[addr];
        }
        pending = p;
    }

    void finishLoad(int c) {
        latch = static_cast<std::uint16_t>(shift & kBlank);
        latchKind = c == kLoadData ? Latch::Data : Latch::Prog;
    }

    void clockRises() {
        if (phase == Phase::Command && bits == 0) {
            settle(true);  // anything sent to the chip ends a programming cycle
        }
        if (phase == Phase::Read) {
            ++bits;
            // Data bit n goes out on the rise of clock n + 2 (clock 1 is the start bit).
            driving = readValue.has_value() && bits >= 2 && bits <= 15;
            if (driving) {
                drivenBit = (*readValue >> (bits - 2)) & 1;
            }
        }
    }

    void clockFalls(int level) {
        switch (phase) {
            case Phase::Command:
                shift |= level << bits;
                if (++bits == 6) {
                    const int c = shift;
                    bits = 0;
                    shift = 0;
                    frameCommand = c;
                    command(c);
                }
                break;
            case Phase::Load:
                ++bits;
                if (bits >= 2 && bits <= 15) {
                    shift |= level << (bits - 2);
                }
                if (bits == 16) {
                    finishLoad(frameCommand);
                    phase = Phase::Command;
                    bits = 0;
                    shift = 0;
                }
                break;
            case Phase::Read:
                if (bits >= 16) {
                    driving = false;
                    phase = Phase::Command;
                    bits = 0;
                    shift = 0;
                }
                break;
        }
    }

    // The level of the data line as the status input sees it.
    [[nodiscard]] int dataLevel() const {
        if ((lines & kLineRelease) == 0) {
            return lines & kLineData;
        }
        return driving ? drivenBit : 1;  // released: pulled high unless the chip drives it
    }

    void write(int byte) {
        const int before = lines;
        // The chip latches the data line as the board presents it, and the
        // level must stand before the clock falls: one that changes in the
        // same write as the fall is not yet seen.
        const int levelBefore = dataLevel();
        lines = byte & 0xFF;
        setMode(modeOf(lines));
        if (!listening || noChip) {
            return;
        }
        const bool wasHigh = (before & kLineClock) != 0;
        const bool isHigh = (lines & kLineClock) != 0;
        if (!wasHigh && isHigh) {
            clockRises();
        } else if (wasHigh && !isHigh) {
            clockFalls(levelBefore);
        }
    }

    int status() const {
        if (noProgrammer) {
            return kStatusFloating;
        }
        return kStatusAttached | (dataLevel() == 0 ? 0x40 : 0);
    }

    // State file: "device NAME", then lines "ADDR: WORD WORD ..." in hex.
    bool load(std::string& error);
    bool save(std::string& error);
};

bool SimPort::Impl::load(std::string& error) {
    std::ifstream in(opt.stateFile);
    if (!in) {
        if (errno == ENOENT) {
            return save(error);  // a new chip: made now, so a path that cannot be written shows at once
        }
        error = opt.stateFile + ": " + std::strerror(errno);
        return false;
    }
    const auto fail = [&](int lineNo, const std::string& what) {
        error = opt.stateFile + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    std::string line;
    int lineNo = 0;
    bool haveDevice = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        if (!haveDevice) {
            std::string name;
            if (first != "device" || !(words >> name)) {
                return fail(lineNo, "expected 'device NAME' first");
            }
            const auto device = deviceByName(name);
            if (!device) {
                return fail(lineNo, "unknown device '" + name + "'");
            }
            if (opt.deviceGiven && *device != opt.device) {
                error = opt.stateFile + ": holds a PIC16" + kDeviceNames[static_cast<std::size_t>(*device)] +
                        ", not the PIC16" + kDeviceNames[static_cast<std::size_t>(opt.device)] + " asked for";
                return false;
            }
            opt.device = *device;
            blank();
            haveDevice = true;
            continue;
        }
        char* end = nullptr;
        const unsigned long base = std::strtoul(first.c_str(), &end, 16);
        if (end == first.c_str() || std::string_view(end) != ":") {
            return fail(lineNo, "expected 'ADDR: WORD ...', got '" + first + "'");
        }
        unsigned addr = static_cast<unsigned>(std::min(base, 0xFFFFUL));
        std::string token;
        while (words >> token) {
            const unsigned long value = std::strtoul(token.c_str(), &end, 16);
            if (*end != '\0' || token.size() > 4) {
                return fail(lineNo, "bad word '" + token + "'");
            }
            if (std::uint8_t* b = cellByte(addr)) {
                if (value > 0xFF) {
                    return fail(lineNo, "data byte " + hex4(addr) + " above FF");
                }
                *b = static_cast<std::uint8_t>(value);
            } else if (std::uint16_t* w = exactWord(addr)) {
                if (value > kBlank) {
                    return fail(lineNo, "word " + hex4(addr) + " above 3FFF");
                }
                *w = static_cast<std::uint16_t>(value);
            } else {
                return fail(lineNo, "address " + hex4(addr) + " is not in a PIC16" +
                                        kDeviceNames[static_cast<std::size_t>(opt.device)]);
            }
            ++addr;
        }
    }
    if (in.bad()) {
        error = opt.stateFile + ": " + std::strerror(errno);  // a directory, say
        return false;
    }
    if (!haveDevice) {
        return fail(lineNo, "no 'device NAME' line");
    }
    return true;
}

bool SimPort::Impl::save(std::string& error) {
    if (opt.stateFile.empty()) {
        return true;
    }
    std::ostringstream out;
    out << "# Simulated chip: hexadecimal word address, then its words\n";
    out << "device " << kDeviceNames[static_cast<std::size_t>(opt.device)] << '\n';
    const auto row = [&out](unsigned addr, const auto& cells, std::size_t from, std::size_t count, int digits) {
        out << hex4(addr) << ':';
        for (std::size_t i = from; i < from + count; ++i) {
            std::array<char, 8> buf{};
            std::snprintf(buf.data(), buf.size(), " %0*X", digits, static_cast<unsigned>(cells[i]));
            out << buf.data();
        }
        out << '\n';
    };
    for (std::size_t a = 0; a < prog.size(); a += 8) {
        row(static_cast<unsigned>(a), prog, a, 8, 4);
    }
    row(kConfigBase, config, 0, kConfigWords, 4);
    if (eeprom()) {
        for (std::size_t a = 0; a < kDataBytes; a += 16) {
            row(kDataBase + static_cast<unsigned>(a), data, a, 16, 2);
        }
    }
    // Write beside the file and rename, so an interrupted save never leaves half a chip.
    const std::string temp = opt.stateFile + ".tmp";
    {
        std::ofstream file(temp, std::ios::trunc);
        file << out.str();
        file.flush();
        if (!file) {
            error = temp + ": " + std::strerror(errno);
            return false;
        }
    }
    if (std::rename(temp.c_str(), opt.stateFile.c_str()) != 0) {
        error = opt.stateFile + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    dirty = false;
    return true;
}

SimPort::SimPort(const SimOptions& options, Clock& clock) : impl_(std::make_unique<Impl>(options, clock)) {
    impl_->blank();
    if (!impl_->opt.stateFile.empty()) {
        std::string error;
        if (!impl_->load(error)) {
            impl_->failure = error;
            impl_->blank();
        }
    }
}

SimPort::~SimPort() {
    if (impl_->failure.empty()) {
        std::string ignored;
        impl_->settle(false);
        if (impl_->dirty) {
            (void)impl_->save(ignored);
        }
    }
}

int SimPort::biosprint(int cmd, int byte) {
    if (!impl_->failure.empty()) {
        return 0;
    }
    if (cmd == 0 && !impl_->noProgrammer) {
        if (impl_->busy != 0) {
            impl_->interrupting = 1;
            impl_->write(byte);
            impl_->interrupting = 0;
        } else {
            impl_->busy = 1;
            impl_->write(byte);
            impl_->busy = 0;
        }
    }
    return impl_->status();
}

std::uint16_t SimPort::word(unsigned addr) const {
    impl_->settle(false);
    if (const std::uint8_t* b = impl_->cellByte(addr)) {
        return *b;
    }
    const std::uint16_t* w = impl_->exactWord(addr);
    return w != nullptr ? *w : kBlank;
}

void SimPort::setWord(unsigned addr, std::uint16_t value) {
    impl_->dirty = true;
    if (std::uint8_t* b = impl_->cellByte(addr)) {
        *b = static_cast<std::uint8_t>(value & 0xFF);
    } else if (std::uint16_t* w = impl_->exactWord(addr)) {
        *w = value & kBlank;
    }
}

void SimPort::fillBlank() {
    impl_->dirty = true;
    impl_->blank();
}

void SimPort::failWord(unsigned addr) { impl_->failing.insert(addr); }

void SimPort::needPulses(unsigned addr, int pulses) { impl_->pulsesNeeded[addr] = pulses; }

void SimPort::stickBits(unsigned addr, std::uint16_t mask, std::uint16_t value) {
    impl_->stuck[addr] = {mask, value};
}

void SimPort::setNoChip(bool absent) {
    impl_->noChip = absent;
    impl_->driving = false;
}

void SimPort::setNoProgrammer(bool absent) { impl_->noProgrammer = absent; }

int SimPort::pulsesAt(unsigned addr) const {
    const auto it = impl_->pulses.find(addr);
    return it == impl_->pulses.end() ? 0 : it->second;
}

int SimPort::cyclesCutShort() const { return impl_->cutShort; }

bool SimPort::powered() const { return impl_->mode != Mode::Off; }

int SimPort::device() const { return impl_->opt.device; }

bool SimPort::saveState(std::string& error) const {
    impl_->settle(false);
    return impl_->save(error);
}

std::string SimPort::failure() const { return impl_->failure; }

}  // namespace lptpic
