// The simulated AN589 board at the register level, with the chip in its socket.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "port/lpt_registers.h"
#include "sim/chip.h"
#include "sim/pic18_chip.h"
#include "sim/sim_options.h"
#include "sim/wide_chip.h"

namespace lptpic::sim {

// The board reads the data register as AN589 does (bit 0 data to the chip,
// 1 clock, 2 data line released to the chip, 3 programming voltage, 4 supply
// off, 5 MCLR to supply) and ignores the control register. Its status
// register is that of an attached programmer (not busy, selected, no error)
// with the data line's level on the acknowledge input; a released line that
// no chip drives is pulled high, so an empty socket reads 0x3FFF. Without a
// programmer every input floats high. The chip enters programming mode only
// when MCLR rises from off or reset with clock and data low, and only when
// each settle time (sim/timing.h) was kept: the supply off long enough, the
// lines low before MCLR rises, and the voltages on before the first command;
// one cut short leaves the chip out of programming mode until the next
// power-up. A chip whose configuration lets it run its program at power-up
// enters only with the programming voltage first (bit 3 on with the supply
// still off, kVppLeadUs before the supply comes). It latches the data line on the falling clock, as it stood
// before the fall; the board decodes the serial protocol on the clock edges
// (6-bit commands, 16-clock load and read frames, least significant bit
// first) for the chip.
//
// The chip's contents are kept in the options' state file, when one is
// named: read at construction (a missing file is created at once, so a path
// that cannot be written shows up in failure()), written whenever a changed
// chip is switched off and on destruction. A file that cannot be read or
// written is also told once through takeFileFailure().
class Board final : public LptRegisters {
public:
    // `clock` times the chip; it must outlive the board.
    Board(const SimOptions& options, Clock& clock);
    // A board with a PIC18F part in its socket, without a state file. The
    // chip decodes its own frames; it enters by the supply first, then the
    // programming voltage (within its range), or, for a part entered by key,
    // by the key MSb first with MCLR low and then MCLR raised to the supply,
    // the session held so; the programming voltage above its range ruins such a part.
    Board(const Pic18Part& part, Clock& clock);
    // A board with a part of the 8-bit-command families in its socket,
    // without a state file. The chip decodes its own frames; it enters by
    // the key MSb first, 32 clocks, with the supply on and MCLR low at least
    // kWideKeyLeadUs before it, and listens from kWideKeyHoldUs after it for
    // as long as MCLR stays low. The programming voltage ruins it.
    Board(const WidePart& part, Clock& clock);
    ~Board() override;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t /*value*/) override {}
    std::uint8_t readStatus() override;

    Chip& chip() { return chip_; }
    // The PIC18F chip, on a board made with one (null otherwise).
    Pic18Chip* pic18() { return pic18_ ? &*pic18_ : nullptr; }
    // The 8-bit-command chip, on a board made with one (null otherwise).
    WideChip* wide() { return wide_ ? &*wide_ : nullptr; }
    void addFault(const SimFault& fault);  // as the port argument's fault=F puts it in
    void setNoChip(bool absent);                                   // socket empty: data line reads idle
    void setNoProgrammer(bool absent) { noProgrammer_ = absent; }  // board absent: probe fails
    [[nodiscard]] bool powered() const { return mode_ != Mode::Off; }
    // An enhanced mid-range chip got the programming voltage.
    [[nodiscard]] bool ruined() const { return ruined_; }
    // After how many printer-service calls the port in front of the board
    // fails (fault portfail@N), if it does.
    [[nodiscard]] std::optional<unsigned> portFailsAfter() const { return portFailsAfter_; }

    // Writes the state file now.
    bool saveState(std::string& error);

    // Why the board cannot be used: a state file that could not be read or
    // made. Such a board reads as no printer at all and never writes the file
    // by itself.
    [[nodiscard]] const std::string& failure() const { return failure_; }

    // The state file that could not be read or made at construction, or
    // written when the chip was last switched off, since the last call: the
    // reason, naming the file ("" when none). The call forgets it.
    std::string takeFileFailure() { return std::exchange(fileFailure_, std::string{}); }

private:
    enum class Mode { Off, Reset, Run, Prog };
    enum class Phase { Command, Load, Read };

    struct Start {
        ChipMemory memory;
        std::string failure;
    };
    static Start startFrom(const SimOptions& options);
    Board(std::string stateFile, Start&& start, Clock& clock);

    bool save(std::string& error);
    void loadPic18State();
    [[nodiscard]] bool stateChanged();
    void write(int byte);
    void setMode(Mode next);
    void clockRises();
    void clockFalls(int level);
    void commandDecoded(int c);
    void keyClock(int level, std::uint64_t now);
    void pic18Edge(bool wasHigh, bool isHigh, int level);
    void pic18Mode(Mode next, std::uint64_t now, bool keyCame);
    void wideEdge(bool wasHigh, bool isHigh, int level);
    [[nodiscard]] static int boardVpp();
    [[nodiscard]] bool entersProgramming(std::uint64_t now) const;
    [[nodiscard]] int dataLevel() const;

    std::string stateFile_;
    std::string failure_;
    std::string fileFailure_;
    Chip chip_;
    std::optional<Pic18Chip> pic18_;
    std::optional<WideChip> wide_;
    std::string pic18Saved_;  // the PIC18F chip's text as its state file last held it
    bool noChip_ = false;
    bool noProgrammer_ = false;
    std::optional<unsigned> portFailsAfter_;
    // Set while a write runs: a write that arrives meanwhile comes from a
    // signal handler (the emergency switch-off) and must not touch the file or
    // the heap; nor must one that comes from the emergency hooks between writes.
    volatile std::sig_atomic_t busy_ = 0;
    volatile std::sig_atomic_t interrupting_ = 0;

    // Lines and the serial state.
    int lines_ = 0x34;  // the board starts unpowered
    Mode mode_ = Mode::Off;
    bool listening_ = false;  // in programming mode, entered from power-up
    // When the supply went off (empty: before the board was made, long
    // enough ago), since when the entry lines are low (empty: they are not),
    // when the programming voltage came on and whether a command has been
    // clocked in since.
    Clock& clock_;
    std::optional<std::uint64_t> offSinceUs_;
    std::optional<std::uint64_t> lowSinceUs_;
    std::uint64_t progSinceUs_ = 0;
    std::optional<std::uint64_t> vppAloneSinceUs_;  // programming voltage on, supply off
    std::uint64_t resetSinceUs_ = 0;                 // supply on, MCLR low (Mode::Reset) since
    bool commandSeen_ = false;
    // The enhanced mid-range's entry by key, with the supply on and MCLR low:
    // the bits clocked in so far (LSb first), whether the key has come and
    // the session so entered. A chip of the family that gets the
    // programming voltage this board gives is ruined: it never answers again.
    std::uint32_t keyShift_ = 0;
    int keyBits_ = 0;
    bool keyMatched_ = false;
    bool keyedSession_ = false;
    bool ruined_ = false;
    int frameBits_ = 16;
    Phase phase_ = Phase::Command;
    int bits_ = 0;
    int shift_ = 0;
    int frameCommand_ = kLoadProg;           // the command whose data frame is being clocked
    std::optional<std::uint16_t> readValue_;  // empty: the chip leaves the line alone
    bool driving_ = false;
    int drivenBit_ = 1;
};

}  // namespace lptpic::sim
