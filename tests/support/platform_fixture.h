// A test base that puts the program on an in-memory screen with scripted
// keys, a virtual clock and no port, and turns exit into an exception.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "port/port.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "support/scripted_terminal.h"

namespace lptpic::testing {

struct ProgramExited {
    int status;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreen();
        resetKeyboard();
        setTerminal(&term);
        setClock(&vclock);
        setPrinterPort(&noPort);
        setExitHandler([](int status) { throw ProgramExited{status}; });
    }
    void TearDown() override {
        setExitHandler(nullptr);
        setPrinterPort(nullptr);
        setClock(nullptr);
        setTerminal(nullptr);
    }

    // A screen row (or part of it) as UTF-8, for readable comparisons.
    static std::string row(int r, int col = 1, int len = kScreenCols) {
        return cp866ToUtf8(screen().text(r, col, len));
    }
    // Attribute of one cell.
    static int attrAt(int col, int r) { return screen().at(col, r).attr; }
    // True when every cell of the run has attribute `a`.
    static bool allAttr(int r, int col, int len, int a) {
        for (int c = col; c < col + len; ++c) {
            if (screen().at(c, r).attr != a) {
                return false;
            }
        }
        return true;
    }

    ScriptedTerminal term;
    VirtualClock vclock;
    AbsentPort noPort{"no port in tests"};
};

}  // namespace lptpic::testing
