// File names as the file system holds them: bytes in the character set the
// user's terminal speaks (the locale's), while the program speaks CP866.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lptpic {

// The character set of file names, chosen as the screen chooses its own: the
// locale's (LC_ALL, LC_CTYPE, LANG) when it is UTF-8 or a one-byte set with
// the Russian alphabet (KOI8-R, ISO-8859-5, CP1251, CP866, ...); UTF-8
// anywhere else (C, POSIX, Latin-1, a locale that is not installed).
std::string nameCharset();

// CP866 text as a name in `charset`; nullopt when a character has no place there.
std::optional<std::string> cp866ToName(std::string_view cp866, const std::string& charset);
// A name in `charset` as CP866; nullopt when it holds a character CP866 lacks
// or bytes that are no text of the set.
std::optional<std::string> nameToCp866(std::string_view name, const std::string& charset);
// A name as the screen can show it: CP866, '?' for what cannot be shown.
std::string shownName(std::string_view name, const std::string& charset);
std::string shownName(std::string_view name);

}  // namespace lptpic
