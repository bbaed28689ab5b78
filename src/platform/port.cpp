#include "platform/port.h"

namespace lptpic {

namespace {

AbsentPort g_noPort{"no printer port"};
PrinterPort* g_port = nullptr;

}  // namespace

PrinterPort& printerPort() { return g_port != nullptr ? *g_port : g_noPort; }

void setPrinterPort(PrinterPort* port) { g_port = port; }

int biosprint(int cmd, int byte, int /*printer*/) { return printerPort().biosprint(cmd, byte & 0xFF); }

}  // namespace lptpic
