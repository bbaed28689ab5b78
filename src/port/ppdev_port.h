// The registers of a real parallel-port card through Linux ppdev.
#pragma once

#include <memory>
#include <string>

#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// The requests the backend makes of ppdev.
enum class PpdevRequest { Exclusive, Claim, Release, WriteData, WriteControl, ReadStatus };

// What the backend asks of the system, so that tests can stand in for the
// kernel. Calls that fail return -1 with errno set.
class PpdevSystem {
public:
    PpdevSystem() = default;
    PpdevSystem(const PpdevSystem&) = delete;
    PpdevSystem& operator=(const PpdevSystem&) = delete;
    virtual ~PpdevSystem() = default;
    virtual int open(const std::string& path) = 0;  // a descriptor, read and write
    virtual void close(int fd) = 0;
    // `value` is the byte written or read, unused by the others.
    virtual int request(int fd, PpdevRequest request, unsigned char* value) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The name of the group that owns `path`; "" when it cannot be told.
    virtual std::string groupOf(const std::string& path) = 0;
};

// The system itself; the real ioctls are made here and nowhere else.
PpdevSystem& linuxPpdev();

// Opens `path` and claims the port, exclusively unless another driver such
// as lp is registered on it; null with the reason and what to do about it in
// `error` when the port cannot be had. Released and closed on destruction;
// a register access that fails is reported by takeFailure().
std::unique_ptr<LptRegisters> openPpdevRegisters(const std::string& path, std::string& error,
                                                 PpdevSystem& system = linuxPpdev());

// The BIOS printer on the ppdev port at `path`; a port that cannot be had
// answers status 0 and says why in failure().
std::unique_ptr<PrinterPort> openPpdevPort(const std::string& path, PpdevSystem& system = linuxPpdev());

}  // namespace lptpic
