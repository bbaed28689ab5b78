// The screen's colours. An attribute is background * 16 + foreground, in
// the CGA colour numbers; each one the screen uses has one name here.
#pragma once

namespace lptpic::palette {

// Colours, for textcolor and textbackground.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;

// Attributes, for textattr.
inline constexpr int kYellowOnBlue = 30;     // the main screen
inline constexpr int kBlackOnGreen = 32;     // the title row
inline constexpr int kBlackOnCyan = 48;      // help and exit dialogs, the chosen menu item
inline constexpr int kBlueOnCyan = 49;       // the status line, the chosen item's hot letter
inline constexpr int kBlackOnGrey = 112;     // key bar, menu bar, pull-downs, file and operation boxes
inline constexpr int kBlueOnGrey = 113;      // key names and hot letters on grey
inline constexpr int kGreyOnBlack = 7;       // the shell's screen, left at exit

}  // namespace lptpic::palette
