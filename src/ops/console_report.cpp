#include "ops/console_report.h"

#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace lptpic {

namespace {

void put(const char* text) { cprintf("%s", text); }

}  // namespace

void ConsoleReport::heading(Op op) {
    if (op == Op::Verify) {
        put(cp866("     Сравнение PIC c буфером\n\r").c_str());
    } else if (op == Op::Blank) {
        put(cp866("     Проверка PIC на чистоту\n\r").c_str());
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
            put(mem == Memory::Program ? cp866("      Запись Program Memory\n\r").c_str()
                : mem == Memory::Data  ? cp866("        Запись Data Memory\n\r").c_str()
                                       : cp866("        Запись ID, Config\n\r").c_str());
            break;
        case Op::WriteCheck:
            if (mem == Memory::Program) {
                clrscr();
                put(cp866("  Проверка записи Program Memory\n\r").c_str());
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
    put(cp866(" ошибок\n\r").c_str());
}

void ConsoleReport::verdict(Op op, std::uint16_t total) {
    if (op == Op::Verify) {
        put(total != 0 ? cp866("  Несовпадение данных!\a\n\r").c_str() : cp866("  Все ОК!\n\r").c_str());
    } else if (op == Op::Blank) {
        put(total != 0 ? cp866("  ПЗУ не стерто!\a\n\r").c_str() : cp866("  ПЗУ чисто\n\r").c_str());
    }
}

bool ConsoleReport::protect() {
    put(cp866("  Защиту устанавливать? (Y/N)").c_str());
    const auto answer = static_cast<unsigned char>(static_cast<unsigned>(mygetch()) & 0xFFU);
    const bool yes = answer == 'Y' || answer == 'y';
    put(yes ? "  Y\n\r" : "  N\n\r");
    return yes;
}

void ConsoleReport::writeFailed(std::uint16_t addr) {
    put(cp866("  Ошибка по адресу  ").c_str());
    cprintf("%04X", static_cast<unsigned>(addr));
    put("\a\n\r");
    put(cp866("      Нажмите любую клавишу").c_str());
    mygetch();
}

void ConsoleReport::nextStage() { clrscr(); }

}  // namespace lptpic
