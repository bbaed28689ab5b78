#include "port/port.h"

namespace lptpic {

namespace {

AbsentPort g_noPort{"no printer port"};
PrinterPort* g_port = nullptr;

}  // namespace

PrinterPort& printerPort() {
    if (g_port != nullptr) {
        return *g_port;
    }
    return g_noPort;
}

void setPrinterPort(PrinterPort* port) { g_port = port; }

int biosprint(int cmd, int byte, int /*printer*/) { return printerPort().biosprint(cmd, byte & 0xFF); }

void postPrinterWrite(int byte) { printerPort().postWrite(byte & 0xFF); }

int postPrinterStatus() { return printerPort().postStatus(); }

int collectPrinterStatus(int ticket) { return printerPort().collectStatus(ticket); }

int printerReadAhead() { return printerPort().readAhead(); }

}  // namespace lptpic
