#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.h"

namespace lptpic {
namespace {

using Keys = std::vector<KeyStroke>;

constexpr KeyStroke scan(unsigned char s) { return KeyStroke{0, s}; }
constexpr KeyStroke code(unsigned char c) { return KeyStroke{c, 0}; }

struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
};

// Feeds the bytes as one burst (as they arrive from a terminal), then lets the
// Esc timeout pass, and returns every key decoded.
Keys decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    d.flushTimeout();
    Keys out;
    while (auto k = d.pop()) {
        out.push_back(*k);
    }
    EXPECT_FALSE(d.pending());
    return out;
}

void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, PlainCharactersAndControlKeys) {
    expectAll({
        {"letters and digits", "aZ5 ~", {code('a'), code('Z'), code('5'), code(' '), code('~')}},
        {"CR is Enter", "\r", {keys::kEnter}},
        {"LF is Enter", "\n", {keys::kEnter}},
        {"DEL is Backspace", "\x7f", {keys::kBackspace}},
        {"BS is Backspace", "\b", {keys::kBackspace}},
        {"Tab", "\t", {code(9)}},
        {"Ctrl-A keeps its code", "\x01", {code(1)}},
        {"NUL would fake an extended key", std::string(1, '\0'), {}},
    });
}

TEST(KeyDecoder, XtermAndTmuxSequences) {
    expectAll({
        {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {keys::kF1, keys::kF2, keys::kF3, keys::kF4}},
        {"CSI 11~-14~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {keys::kF1, keys::kF2, keys::kF3, keys::kF4}},
        {"F5-F8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {keys::kF5, scan(0x40), scan(0x41), scan(0x42)}},
        {"F9-F12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {scan(0x43), keys::kF10, scan(0x85), scan(0x86)}},
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {scan(0x47), scan(0x4F), scan(0x47), scan(0x4F)}},
        {"editing keys", "\x1b[1~\x1b[4~\x1b[2~\x1b[3~", {scan(0x47), scan(0x4F), scan(0x52), scan(0x53)}},
        {"rxvt Home End", "\x1b[7~\x1b[8~", {scan(0x47), scan(0x4F)}},
        {"PgUp PgDn", "\x1b[5~\x1b[6~", {keys::kPgUp, keys::kPgDn}},
        {"modifiers ignored", "\x1b[1;5A\x1b[1;2P\x1b[5;3~\x1b[21;2~", {keys::kUp, keys::kF1, keys::kPgUp, keys::kF10}},
        {"keypad application mode", "\x1bOM\x1bOp\x1bOk", {keys::kEnter, code('0'), code('+')}},
    });
}

TEST(KeyDecoder, LinuxConsoleFunctionKeys) {
    expectAll({
        {"F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5}},
        {"F6 and F10 as xterm", "\x1b[17~\x1b[21~", {scan(0x40), keys::kF10}},
        {"unknown after ESC [ [", "\x1b[[Zq", {code('q')}},
    });
}

TEST(KeyDecoder, AltLettersArriveAsEscPrefix) {
    const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
    const Keys scans = {scan(0x10), scan(0x11), scan(0x12), scan(0x13), scan(0x14), scan(0x15), scan(0x16),
                        scan(0x17), scan(0x18), scan(0x19), scan(0x1E), scan(0x1F), scan(0x20), scan(0x21),
                        scan(0x22), scan(0x23), scan(0x24), scan(0x25), scan(0x26), scan(0x2C), scan(0x2D),
                        scan(0x2E), scan(0x2F), scan(0x30), scan(0x31), scan(0x32)};
    std::string lower;
    std::string upper;
    for (const char c : letters) {
        lower += std::string("\x1b") + c;
        upper += std::string("\x1b") + static_cast<char>(c - 'a' + 'A');
    }
    EXPECT_EQ(decode(lower), scans);
    // Upper case too, except that ESC O is held as a possible sequence until the timeout.
    EXPECT_EQ(decode(upper), scans);
    expectAll({
        {"menu hot keys", "\x1b" "f\x1bW\x1br\x1bV\x1b" "d\x1bg",
         {keys::kAltF, keys::kAltW, keys::kAltR, keys::kAltV, keys::kAltD, keys::kAltG}},
        {"Alt-O alone", "\x1bO", {scan(0x18)}},
        {"Alt with Russian layout", "\x1b\xd0\xb0\x1b\xd0\xa6\x1b\xd1\x8f", {keys::kAltF, keys::kAltW, scan(0x2C)}},
    });
}

// Only a letter or a digit makes an Alt key with the Esc before it: Esc typed
// ahead of any other key (during a long write, say) is two keys.
TEST(KeyDecoder, EscBeforeAnyOtherKeyIsTwoKeys) {
    expectAll({
        {"Esc Enter", "\x1b\r", {keys::kEsc, keys::kEnter}},
        {"Esc LF", "\x1b\n", {keys::kEsc, keys::kEnter}},
        {"Esc Backspace", "\x1b\x7f", {keys::kEsc, keys::kBackspace}},
        {"Esc arrow", "\x1b\x1b[A", {keys::kEsc, keys::kUp}},
        {"Esc punctuation and Tab", "\x1b-\x1b\t", {keys::kEsc, code('-'), keys::kEsc, code(9)}},
        {"Esc Cyrillic non-letter", "\x1b\xd1\x85", {keys::kEsc, code(0xE5)}},
        {"Esc broken character", "\x1b\xd0q", {keys::kEsc, code('q')}},
    });
}

// A default xterm sends Alt-x as the character x + 0x80 (UTF-8 of U+00A0-U+00FF).
TEST(KeyDecoder, XtermEightBitMetaIsAlt) {
    expectAll({
        {"Alt-W Alt-F", "\xc3\xb7\xc3\xa6", {keys::kAltW, keys::kAltF}},
        {"Alt-upper-case letter", "\xc3\x97", {keys::kAltW}},
        {"Alt-1 Alt-5", "\xc2\xb1\xc2\xb5", {keys::kF1, keys::kF5}},
        {"Alt with no use", "\xc2\xad\xc2\xbd" "q", {code('q')}},
        // The four that CP866 holds keep their character for a text field.
        {"Alt-0 is the degree sign", "\xc2\xb0", {KeyStroke{0xF8, scan::kF10}}},
        {"Alt-7 is the middle dot", "\xc2\xb7", {KeyStroke{0xFA, scan::kF1 + 6}}},
        {"currency sign and no-break space stay characters", "\xc2\xa4\xc2\xa0", {code(0xFD), code(0xFF)}},
    });
}

TEST(KeyDecoder, AltDigitsStandInForFunctionKeys) {
    EXPECT_EQ(decode("\x1b" "1\x1b" "2\x1b" "3\x1b" "4\x1b" "5\x1b" "6\x1b" "7\x1b" "8\x1b" "9\x1b" "0"),
              (Keys{keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5, scan(0x40), scan(0x41), scan(0x42),
                    scan(0x43), keys::kF10}));
}

TEST(KeyDecoder, CyrillicBecomesCp866) {
    expectAll({
        {"upper and lower case", "\xd0\x90\xd0\xaf\xd0\xb0\xd0\xbf\xd1\x80\xd1\x8f",
         {code(0x80), code(0x9F), code(0xA0), code(0xAF), code(0xE0), code(0xEF)}},
        {"Yo", "\xd0\x81\xd1\x91", {code(0xF0), code(0xF1)}},
        {"mixed with Latin", "x\xd0\x96y", {code('x'), code(0x86), code('y')}},
        {"outside the code page dropped", "\xe2\x82\xac\xf0\x9f\x98\x80\xc2\x85z", {code('z')}},
        {"overlong ASCII dropped", "\xe0\x81\x81q", {code('q')}},
        {"stray continuation dropped", "\x80\xbfq", {code('q')}},
        {"broken character dropped, next byte kept", "\xd0q\xd0\x1b[A", {code('q'), keys::kUp}},
        {"truncated at the end dropped", "q\xd0", {code('q')}},
        {"meta bytes are not Alt", "\xe1\xf7", {}},
    });
}

TEST(KeyDecoder, LoneEscNeedsTheTimeout) {
    KeyDecoder d;
    d.feed(0x1B);
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.hasKey());
    d.flushTimeout();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.pop(), keys::kEsc);
    EXPECT_FALSE(d.pop().has_value());

    // A sequence split across reads is still one key.
    d.feed("\x1b[2");
    EXPECT_TRUE(d.pending());
    d.feed("1~");
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.pop(), keys::kF10);
    // A complete key needs no timeout.
    d.feed("a");
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.pop(), code('a'));
}

TEST(KeyDecoder, EscEsc) {
    expectAll({
        {"two Esc keys", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
        {"Esc then a sequence", "\x1b\x1b[21~", {keys::kEsc, keys::kF10}},
        {"Esc then Alt-letter", "\x1b\x1b" "f", {keys::kEsc, keys::kAltF}},
    });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    expectAll({
        {"unknown tilde code", "\x1b[99~q", {code('q')}},
        {"unknown final", "\x1b[1;5Zq", {code('q')}},
        {"device reports", "\x1b[?1;2c\x1b[12;40Rq", {code('q')}},
        {"SGR mouse report", "\x1b[<0;10;5Mq", {code('q')}},
        {"unknown SS3", "\x1bOzq", {code('q')}},
        {"overlong parameters", "\x1b[" + std::string(200, '1') + "~q", {code('q')}},
        {"cut short by Esc", "\x1b[1;\x1b[A", {keys::kUp}},
        {"cut short by a control byte", "\x1b[12\r", {keys::kEnter}},
        {"unfinished at the timeout", "\x1b[1;5", {}},
        {"ESC [ alone at the timeout", "\x1b[", {}},
    });
}

TEST(KeyDecoder, ResetForgetsEverything) {
    KeyDecoder d;
    d.feed("ab\x1b[1");
    d.reset();
    EXPECT_FALSE(d.hasKey());
    EXPECT_FALSE(d.pending());
    d.feed("~");
    EXPECT_EQ(d.pop(), code('~'));
}

}  // namespace
}  // namespace lptpic
