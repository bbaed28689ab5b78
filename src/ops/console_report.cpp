#include "ops/console_report.h"

#include "platform/console.h"
#include "platform/texts.h"
#include "platform/keyboard.h"

namespace lptpic {

namespace {

void put(const char* text) { cprintf("%s", text); }

}  // namespace

void ConsoleReport::heading(Op op) {
    if (op == Op::Verify) {
        put(tr(TextId::VerifyHeading));
    } else if (op == Op::Blank) {
        put(tr(TextId::BlankHeading));
    }
}

void ConsoleReport::begin(Op op, Memory mem) {
    switch (op) {
        case Op::Verify:
        case Op::Blank:
            put(mem == Memory::Program ? "  Program memory:  " : mem == Memory::Id ? "  ID, Config:      "
                                                                                    : "  Data memory:     ");
            break;
        case Op::Write:
            put(mem == Memory::Program ? tr(TextId::WriteProgram)
                : mem == Memory::Data  ? tr(TextId::WriteData)
                                       : tr(TextId::WriteId));
            break;
        case Op::WriteCheck:
            if (mem == Memory::Program) {
                clrscr();
                put(tr(TextId::WriteCheck));
            }
            break;
        case Op::Read:
            break;
    }
}

void ConsoleReport::progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t /*end*/) {
    if (op != Op::Write) {
        return;
    }
    // Program memory counts by address, data memory from its first byte.
    const unsigned shown = mem == Memory::Data ? static_cast<std::uint16_t>(addr - first) : addr;
    if (mem != Memory::Id) {
        cprintf(" %04X\r", shown);
    }
}

void ConsoleReport::counted(Op /*op*/, Memory /*mem*/, std::uint16_t count) {
    cprintf("%4d", static_cast<int>(count));
    put(tr(TextId::Errors));
}

void ConsoleReport::verdict(Op op, std::uint16_t total) {
    if (op == Op::Verify) {
        put(total != 0 ? tr(TextId::Mismatch) : tr(TextId::AllOk));
    } else if (op == Op::Blank) {
        put(total != 0 ? tr(TextId::NotErased) : tr(TextId::Blank));
    }
}

bool ConsoleReport::protect() {
    put(tr(TextId::ProtectQuestion));
    const auto answer = static_cast<unsigned char>(static_cast<unsigned>(mygetch()) & 0xFFU);
    const bool yes = answer == 'Y' || answer == 'y';
    put(yes ? "  Y\n\r" : "  N\n\r");
    return yes;
}

void ConsoleReport::writeFailed(std::uint16_t addr) {
    put(tr(TextId::ErrorAtAddress));
    cprintf("%04X", static_cast<unsigned>(addr));
    put("\a\n\r");
    put(tr(TextId::PressAnyKeyAfterError));
    mygetch();
}

void ConsoleReport::nextStage() { clrscr(); }

}  // namespace lptpic
