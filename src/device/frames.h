// Serial frames and programming-mode entries as data. A family record names
// the shapes its chips speak; the link puts them on the lines. Nothing here
// knows the board's line bytes.
#pragma once

#include <cstdint>

namespace lptpic {

enum class BitOrder : std::uint8_t { LsbFirst, MsbFirst };

// What the clocks after a command carry: nothing, a word the host drives, or
// a word the chip drives on the released data line.
enum class Payload : std::uint8_t { None, Load, Read };

// A clock of a driven frame held beyond its bit period: high for `highUs`
// after it rose, then low for `lowUs` after it fell (the write pulse of
// PIC18F's NOP).
struct ClockHold {
    std::uint8_t clock = 0;  // 1 for the frame's first clock, command clocks first; 0 for none
    unsigned highUs = 0;
    unsigned lowUs = 0;
    friend constexpr bool operator==(const ClockHold&, const ClockHold&) = default;
};

// A command of `commandBits`, then `clocks` payload clocks carrying one word.
// Clock i of the payload carries word bit i (LSb first) or clocks-1-i (MSb
// first). A load sends (value & mask(width)) << shift, so start, padding and
// stop clocks are 0; a read samples the word bits shift .. shift+width-1 and
// releases the data line for every clock from `driven` on.
struct FrameShape {
    std::uint8_t commandBits = 0;
    BitOrder commandOrder = BitOrder::LsbFirst;
    Payload payload = Payload::None;
    std::uint8_t clocks = 0;
    BitOrder order = BitOrder::LsbFirst;
    std::uint8_t shift = 0;
    std::uint8_t width = 0;
    std::uint8_t driven = 0;   // a read's clocks driven low before the release
    unsigned leadUs = 100;     // before the command: what every command of the program begins with
    unsigned gapUs = 0;        // after the command, before the payload (clock and data low)
    ClockHold hold{};
    friend constexpr bool operator==(const FrameShape&, const FrameShape&) = default;
};

inline constexpr int kMaxPayloadClocks = 24;

constexpr bool validShape(const FrameShape& s) {
    const bool command = s.commandBits >= 1 && s.commandBits <= 32;
    const bool word = s.clocks <= kMaxPayloadClocks && s.shift + s.width <= s.clocks;
    const bool none = s.payload != Payload::None || (s.clocks == 0 && s.width == 0);
    const bool hold = s.hold.clock <= s.commandBits + (s.payload == Payload::Read ? s.driven : s.clocks);
    return command && word && none && hold && (s.payload == Payload::Read || s.driven == 0);
}

namespace frames {

// The 6-bit families (the seven and every mid-range part): the command LSb
// first, then 16 clocks: start bit, 14 data bits LSb first, stop bit. A read
// releases the data line for all 16 and samples the 14 between.
inline constexpr FrameShape kMidCommand{.commandBits = 6};
inline constexpr FrameShape kMidLoad{
    .commandBits = 6, .payload = Payload::Load, .clocks = 16, .shift = 1, .width = 14};
inline constexpr FrameShape kMidRead{
    .commandBits = 6, .payload = Payload::Read, .clocks = 16, .shift = 1, .width = 14};

// Load PC Address (0x1D) of the 6-bit families that have one: 24 clocks,
// start bit, the 16-bit address LSb first, zero fill, stop bit; TDLY >= 1 us
// before the payload.
inline constexpr FrameShape kMidAddress24{
    .commandBits = 6, .payload = Payload::Load, .clocks = 24, .shift = 1, .width = 16, .gapUs = 1};

// The 8-bit-command parts: the command MSb first, then 24 clocks MSb first
// whose word is value << 1 (a 14-bit word in bits 14:1, a PC in 22:1); a read
// releases all 24 and keeps bits 16:1. Peers wait 1-2 us before the payload:
// the longer.
// Between frames the peers wait no more than they do before a payload; the
// 100 us lead of the 6-bit families would be most of a session's time.
inline constexpr unsigned kWideLeadUs = 2;
inline constexpr FrameShape kWideCommand{
    .commandBits = 8, .commandOrder = BitOrder::MsbFirst, .leadUs = kWideLeadUs};
inline constexpr FrameShape kWideLoad{.commandBits = 8,
                                      .commandOrder = BitOrder::MsbFirst,
                                      .payload = Payload::Load,
                                      .clocks = 24,
                                      .order = BitOrder::MsbFirst,
                                      .shift = 1,
                                      .width = 22,
                                      .leadUs = kWideLeadUs,
                                      .gapUs = 2};
inline constexpr FrameShape kWideRead{.commandBits = 8,
                                      .commandOrder = BitOrder::MsbFirst,
                                      .payload = Payload::Read,
                                      .clocks = 24,
                                      .order = BitOrder::MsbFirst,
                                      .shift = 1,
                                      .width = 16,
                                      .leadUs = kWideLeadUs,
                                      .gapUs = 2};

// PIC18F: between one frame's last clock and the next command their
// documents ask for P5A, 40 ns; a microsecond here, not the 100 us lead of
// the 6-bit families, of which a PIC18F session sends hundreds of thousands.
inline constexpr unsigned kPic18LeadUs = 1;

// PIC18F: a 4-bit command and a 16-bit operand, both LSb first, no start or
// stop bit. Its reads (table read, shift out TABLAT) drive 8 operand clocks
// low, release the data line with the clock low, and sample 8 data clocks.
inline constexpr FrameShape kPic18Operand{
    .commandBits = 4, .payload = Payload::Load, .clocks = 16, .width = 16, .leadUs = kPic18LeadUs};
inline constexpr FrameShape kPic18Read{
    .commandBits = 4, .payload = Payload::Read, .clocks = 16, .shift = 8, .width = 8, .driven = 8,
    .leadUs = kPic18LeadUs};

// PIC18F's NOP (command 0000) that starts a write: its fourth clock held high
// for P9, then low for P10, before the 16 operand clocks. The longest figures
// of the PIC18F parts: P9 2 ms (1XK50 as PICkit 2 has it), P10 200 us (K22);
// a family record gives its own.
inline constexpr FrameShape kPic18WriteNop{.commandBits = 4,
                                           .payload = Payload::Load,
                                           .clocks = 16,
                                           .width = 16,
                                           .leadUs = kPic18LeadUs,
                                           .hold = {.clock = 4, .highUs = 2000, .lowUs = 200}};

// PIC18F's second NOP of a bulk erase: the data line low P11 + P10 after its
// command, before the 16 operand clocks. The longest figures: P11 15 ms (K22
// X5/X6), P10 200 us (K22); a family record gives its own.
inline constexpr FrameShape kPic18EraseNop{
    .commandBits = 4, .payload = Payload::Load, .clocks = 16, .width = 16, .leadUs = kPic18LeadUs, .gapUs = 15200};

static_assert(validShape(kMidCommand) && validShape(kMidLoad) && validShape(kMidRead));
static_assert(validShape(kMidAddress24) && validShape(kWideCommand) && validShape(kWideLoad) &&
              validShape(kWideRead));
static_assert(validShape(kPic18Operand) && validShape(kPic18Read) && validShape(kPic18WriteNop) &&
              validShape(kPic18EraseNop));

}  // namespace frames

// The frames a family's chips speak: a bare command, a command with a word
// loaded, a command with a word read.
struct FrameSet {
    FrameShape command;
    FrameShape load;
    FrameShape read;
    friend constexpr bool operator==(const FrameSet&, const FrameSet&) = default;
};

namespace frames {
inline constexpr FrameSet kMidRange{kMidCommand, kMidLoad, kMidRead};
}  // namespace frames

// How programming mode is entered, from the lines off.
enum class EntryOrder : std::uint8_t {
    Together,     // supply and programming voltage switched on in one step
    SupplyFirst,  // the supply with MCLR held low, then the programming voltage
    VppFirst,     // the programming voltage with the supply off, then the supply
    Key,          // the supply with MCLR held low, then a key clocked in; MCLR stays low
    // MCLR at the supply for pulseUs, then low, the key clocked in, then
    // MCLR raised to the supply and held there for the session.
    KeyMclrRaised,
};

struct EntryKey {
    std::uint32_t value = 0x4D434850;  // "MCHP"
    std::uint8_t bits = 32;
    BitOrder order = BitOrder::LsbFirst;
    bool extraClock = false;  // one more clock after the key, data low
};

// The lines off for offMs, the first step held stepUs (for a key, before
// its first clock), then the session's lines held settleMs before the first
// command. The defaults are the waits of the three voltage entries.
struct EntrySequence {
    EntryOrder order = EntryOrder::Together;
    unsigned leadUs = 100;  // before the lines go off, as before every command
    unsigned offMs = 10;
    unsigned stepUs = 100;
    unsigned settleMs = 10;
    EntryKey key{};
    unsigned pulseUs = 0;  // KeyMclrRaised: MCLR at the supply before it goes low
};

namespace entries {

inline constexpr EntrySequence kTogether{.order = EntryOrder::Together};
inline constexpr EntrySequence kSupplyFirst{.order = EntryOrder::SupplyFirst};
inline constexpr EntrySequence kVppFirst{.order = EntryOrder::VppFirst};

// Enhanced mid-range low-voltage entry: the key LSb first and a 33rd clock.
// Peers hold MCLR low 0.3-10 ms before it and wait up to 5 ms after: 10 ms each.
inline constexpr EntrySequence kKeyLsb33{
    .order = EntryOrder::Key, .stepUs = 10000, .settleMs = 10, .key = {.extraClock = true}};

// The 8-bit-command parts: the key MSb first, 32 clocks. MCLR low at least
// 1 ms before it (peers up to 5 ms), and peers wait up to 11 ms after.
inline constexpr EntrySequence kKeyMsb32{
    .order = EntryOrder::Key, .stepUs = 10000, .settleMs = 11, .key = {.order = BitOrder::MsbFirst}};

// PIC18F parts without a key: the supply with MCLR low, then the
// programming voltage (VDD at least P13, 100 ns, before MCLR rises; P12,
// 2 us, before the first command), with the supply-first entry's waits.
inline constexpr EntrySequence kPic18HighVoltage{.order = EntryOrder::SupplyFirst};

// PIC18F K22 parts, which must never see the programming voltage: MCLR at
// the supply as it comes on, then low for P18 (1 ms), the key MSb first,
// then MCLR to the supply for P15 (400 us; the whole millisecond here)
// before the first command.
inline constexpr EntrySequence kPic18Key{.order = EntryOrder::KeyMclrRaised,
                                         .stepUs = 1000,
                                         .settleMs = 1,
                                         .key = {.order = BitOrder::MsbFirst},
                                         .pulseUs = 100};

}  // namespace entries

}  // namespace lptpic
