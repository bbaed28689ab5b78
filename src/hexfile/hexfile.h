// Intel HEX8M files: reader, writer and the file-name entry.
#pragma once

namespace lptpic {

// Reads `filename` into progbuf; 0 at the end record, 1 after a printed failure.
char readihex();
// Saves the selected device's image to `filename`; 0 when written, 1 otherwise.
char writePIC();
// Asks for a name in the current directory and builds `filename`; the key that ended the entry.
unsigned char pathName();

}  // namespace lptpic
