// The commands behind the menu items: file load and save, reading, verifying,
// writing and erasing the chip, the device choice, run and reset.
#include "app/actions.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/exit_dialog.h"
#include "device/config_rules.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/console_report.h"
#include "ops/sequence.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/texts.h"
#include "platform/keyboard.h"
#include "port/port.h"
#include "ui/boardnote.h"
#include "ui/devicelist.h"
#include "ui/views.h"
#include "platform/keys.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

constexpr int kAttrBox = palette::kBlackOnGrey;

Realtime* g_chipSessions = nullptr;
// The voltage question's yes, for the run: the operations' reports share it.
VppConsent g_vppConsent;

// Screen under a file box (80 x 3 cells) or an operation box (34 x 7 cells).
using BoxBuffer = std::array<unsigned char, 500>;

struct Box {
    int left, top, right, bottom;
};
constexpr Box kFileBox{1, 10, 80, 12};
constexpr Box kReadBox{26, 14, 53, 17};
constexpr Box kOperationBox{23, 14, 56, 20};

void openBox(const Box& b, BoxBuffer& buf1) {
    gettext(b.left, b.top, b.right, b.bottom, buf1.data());
    textattr(kAttrBox);
    window(b.left, b.top, b.right, b.bottom);
    clrscr();
}

void closeBox(const Box& b, const BoxBuffer& buf1) {
    window(1, 1, kScreenCols, kScreenRows);
    puttext(b.left, b.top, b.right, b.bottom, buf1.data());
}

void askKey() {
    cprintf("%s", tr(TextId::PressAnyKey));
    mygetch();
}

void fileLoadSave(bool save) {
    BoxBuffer buf1{};
    openBox(kFileBox, buf1);
    cprintf("%s", save ? tr(TextId::SavePrompt) : tr(TextId::LoadPrompt));
    const std::string kept = filename;  // the buffer's name changes only with a load or save that succeeds
    const unsigned char j = pathName();
    if (j == kKeyEnter) {
        clrscr();
        char failed = 0;
        if (save) {
            failed = writePIC();
        } else {
            // The name becomes the current one only with its file: a load
            // that fails leaves the image and the name as they were.
            failed = loadihex(std::exchange(filename, kept));
        }
        if (failed != 0) {
            getch();
            filename = kept;
        } else {
            ungetch(kKeyEsc);
        }
    }
    closeBox(kFileBox, buf1);
}

void readChip(int choice) {
    ConsoleReport rep(&g_vppConsent);
    window(kReadBox.left, kReadBox.top, kReadBox.right, kReadBox.bottom);
    textattr(kAttrBox);
    clrscr();
    cprintf("%s", tr(TextId::ReadHeading));
    window(1, 1, kScreenCols, kScreenRows);
    static constexpr Region kRegions[] = {Region::All, Region::Program, Region::Id, Region::Data};
    static constexpr View kViews[] = {View::Program, View::Program, View::IdConfig, View::Data};
    readRegion(rep, kRegions[choice]);
    oblmem = kViews[choice];
    ungetch(kKeyEsc);
}

void verifyChip(bool blank) {
    ConsoleReport rep(&g_vppConsent);
    BoxBuffer buf1{};
    openBox(kOperationBox, buf1);
    checkRegion(rep, blank ? Op::Blank : Op::Verify, Region::All);
    askKey();
    closeBox(kOperationBox, buf1);
}

void writeChip(int choice) {
    ConsoleReport rep(&g_vppConsent);
    BoxBuffer buf1{};
    openBox(kOperationBox, buf1);
    static constexpr Region kRegions[] = {Region::All, Region::Program, Region::Id, Region::Data};
    if (choice == 4) {
        eraseChip(rep);
        askKey();
    } else if (const bool declined =
                   (choice == 0 || choice == 2) && !lockOutAgreed(enteredByLowVoltageKeyOnly(tippic));
               declined || (writeRegion(rep, kRegions[choice]).done() && choice == 0)) {
        askKey();  // after a declined lock-out, or the verify report that ends Write All
    }
    closeBox(kOperationBox, buf1);
}

void chooseDevice(int choice, MenuTables& tables) {
    const MemoryMap& before = memoryMap();
    const bool another = choice != tippic;
    if (another) {
        g_vppConsent = {};  // another device is asked again, even one agreed to before
    }
    tippic = static_cast<std::uint8_t>(choice);
    // The words of another layout have no place in this one's image; a
    // packed image of the same layout is packed again by the new sizes.
    if (memoryMap().layout != before.layout) {
        eraseImage();
        filename.clear();
    } else if (another && before.layout != Layout::MidRange) {
        carryImage(before);
    }
    dataMemoryRule(tables);
    pechatPic();
    boardNoteOnce(tippic);
}

bool inRange(int choice, int last) { return choice >= 0 && choice <= last; }

// What the probe answers for a port that reads status 0: no programmer.
constexpr std::int16_t kDemoAfterFailure = 0x90;
constexpr Box kFailureBox{1, 10, 80, 15};

// A box across the screen with `rows` (CP866) from its second row, one
// each, closed by a key; the screen under it comes back.
void failureBox(std::initializer_list<const char*> rows) {
    const int attr = screen().attr;
    std::array<unsigned char, std::size_t{kScreenCols} * 6 * 2> under{};
    gettext(kFailureBox.left, kFailureBox.top, kFailureBox.right, kFailureBox.bottom, under.data());
    textattr(kAttrBox);
    window(kFailureBox.left, kFailureBox.top, kFailureBox.right, kFailureBox.bottom);
    clrscr();
    int row = 2;
    for (const char* text : rows) {
        gotoxy(3, row++);
        cprintf("%s", text);
    }
    mygetch();
    window(1, 1, kScreenCols, kScreenRows);
    puttext(kFailureBox.left, kFailureBox.top, kFailureBox.right, kFailureBox.bottom, under.data());
    textattr(attr);
}

// A line of the box from a message in UTF-8 (a file name, a system error).
std::string boxLine(const std::string& utf8) { return fitLeft(utf8ToCp866(utf8), kScreenCols - 4); }

// The port failed during an operation, which has stopped where it was: the
// lines off if the port still takes a byte, the screen as it was before the
// operation, a box that says what failed, and demonstration mode from now on.
void portFailed(const PortFailure& failure, const ScreenModel& before) {
    const bool off = switchOffAfterFailure();
    demo = kDemoAfterFailure;
    const std::uint64_t bells = screen().bells;
    screen() = before;
    screen().bells = bells;
    failureBox({tr(TextId::PortFailed), boxLine(failure.what()).c_str(),
                off ? tr(TextId::LinesOff) : tr(TextId::SwitchPowerOff), tr(TextId::PressAnyKeyAfterPortFailure)});
}

// Runs an operation on the chip, in a real-time session where the system
// allows it (given up before a failure is shown); a port that fails during
// it ends it. The simulated chip's state file that could not be kept up to
// date meanwhile is said once the operation is over.
template <typename Operation>
void onChip(Operation operation) {
    const ScreenModel before = screen();
    try {
        const RealtimeSession session(g_chipSessions);
        operation();
    } catch (const PortFailure& failure) {
        portFailed(failure, before);
        return;
    }
    if (const std::string why = printerPort().takeFileFailure(); !why.empty()) {
        failureBox({tr(TextId::StateNotSaved), boxLine(why).c_str(), "", tr(TextId::PressAnyKeyAfterPortFailure)});
    }
}

}  // namespace

void setChipSessions(Realtime* realtime) { g_chipSessions = realtime; }

bool lockOutAgreed(bool lowVoltageKeyOnly) {
    const std::string setting = lockOutSetting(tippic, imageConfigCells(), lowVoltageKeyOnly);
    if (setting.empty()) {
        return true;
    }
    cprintf("%s%s", tr(TextId::LockOutSetting), setting.c_str());
    cprintf("%s", tr(TextId::LockOutQuestion));
    // Answered as the protection question is: Y goes on, any other key declines.
    const auto answer = static_cast<unsigned char>(static_cast<unsigned>(mygetch()) & 0xFFU);
    const bool yes = answer == 'Y' || answer == 'y';
    cprintf("%s", yes ? "  Y\n\r" : "  N\n\r");
    if (yes) {
        clrscr();
        return true;
    }
    cprintf("%s", tr(TextId::NothingDone));
    return false;
}

void Menu_action(int pos, int choice, MenuTables& tables) {
    const bool chip = demo == 0;
    switch (pos) {
        case 0:
            if (choice == 0 || choice == 1) {
                fileLoadSave(choice == 1);
            } else if (choice == 2) {
                vihod();
            }
            break;
        case 1:
            if (chip && inRange(choice, 3)) {
                onChip([choice] { readChip(choice); });
            }
            break;
        case 2:
            if (chip && inRange(choice, 1)) {
                onChip([choice] { verifyChip(choice == 1); });
            }
            break;
        case 3:
            if (chip && inRange(choice, 4)) {
                onChip([choice] { writeChip(choice); });
            }
            break;
        case 4:
            if (inRange(choice, kOtherDevicesItem - 1)) {
                chooseDevice(choice, tables);
            } else if (choice == kOtherDevicesItem) {
                if (const int other = deviceList(tippic); other >= 0) {
                    chooseDevice(other, tables);
                }
            }
            break;
        case 5:
            if (chip && inRange(choice, 1)) {
                onChip([choice] { ser_pic16(choice == 0 ? cmdRun : cmdPowerOff, 0); });
            }
            break;
        default: break;
    }
}

}  // namespace lptpic
