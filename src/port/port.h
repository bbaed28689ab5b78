// The BIOS printer service of LPT1, over a chosen backend.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace lptpic {

// The service codes of biosprint.
inline constexpr int kPrinterWrite = 0;   // put the byte on the data lines
inline constexpr int kPrinterInit = 1;    // pulse the printer's init line
inline constexpr int kPrinterStatus = 2;  // only read the status

// Status byte bits as the BIOS returns them.
inline constexpr int kStatusNotBusy = 0x80;
inline constexpr int kStatusAck = 0x40;
inline constexpr int kStatusNoPaper = 0x20;
inline constexpr int kStatusSelected = 0x10;
inline constexpr int kStatusIoError = 0x08;

// Read frames posted ahead on a port that queues: enough that a round trip
// is a small part of their time on the wire (about 0.4 ms a word at the
// FT232R's byte rate), few enough that the samples waiting for their
// collection stay within what a trace keeps pending.
inline constexpr int kQueuedReadAhead = 16;
// Status reads a read frame posts.
inline constexpr int kSamplesPerFrame = 14;

class PrinterPort {
public:
    PrinterPort() = default;
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;
    virtual ~PrinterPort() = default;
    // Runs service `cmd` (kPrinterWrite, kPrinterInit or kPrinterStatus) with
    // `byte`; returns the status byte.
    virtual int biosprint(int cmd, int byte) = 0;
    // The deferred forms, for a port that queues its traffic and answers a
    // status only when it is asked for (a USB adapter). postWrite is a write
    // whose status nobody reads; postStatus asks for the status at this point
    // of the traffic and returns a ticket that collectStatus turns into the
    // status, each ticket once. A port that reads at once is what these
    // defaults make of it: the same calls, the ticket being the status.
    virtual void postWrite(int byte) { (void)biosprint(kPrinterWrite, byte); }
    virtual int postStatus() { return biosprint(kPrinterStatus, 0); }
    virtual int collectStatus(int ticket) { return ticket; }
    // Whether the deferred forms queue (false: they read at once).
    [[nodiscard]] virtual bool queues() const { return false; }
    // How many read frames the program may post before it decides on the
    // first: 1 on a port that reads at once, where nothing is posted ahead.
    [[nodiscard]] virtual int readAhead() const { return queues() ? kQueuedReadAhead : 1; }
    // Why the port cannot be used ("" when it can), shown under the demonstration warning.
    [[nodiscard]] virtual std::string failure() const { return {}; }
    // A file the port keeps up to date as it goes (the simulator's state
    // file) that could not be read or written since the last call: the
    // reason, naming the file ("" when none). The call forgets it.
    virtual std::string takeFileFailure() { return {}; }
    // The port as the user named it ("/dev/parport0"; "" when it has no name), for messages.
    [[nodiscard]] virtual std::string name() const { return {}; }
};

// Thrown by biosprint when the port failed while in use (the device gone, an
// access refused); what() names the port and what failed. Never thrown while
// the emergency hooks run.
class PortFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A port that is not there: status 0, which no probe accepts.
class AbsentPort final : public PrinterPort {
public:
    explicit AbsentPort(std::string why) : why_(std::move(why)) {}
    int biosprint(int /*cmd*/, int /*byte*/) override { return 0; }
    [[nodiscard]] std::string failure() const override { return why_; }

private:
    std::string why_;
};

PrinterPort& printerPort();
void setPrinterPort(PrinterPort* port);

// The service as the program calls it; `printer` is always 0 (LPT1).
int biosprint(int cmd, int byte, int printer);

// The deferred forms of the service on the active port (see PrinterPort).
void postPrinterWrite(int byte);
int postPrinterStatus();
int collectPrinterStatus(int ticket);
int printerReadAhead();

}  // namespace lptpic
