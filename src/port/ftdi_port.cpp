#include "port/ftdi_port.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "port/bios_printer.h"
#include "port/ftdi_pins.h"

namespace lptpic {

namespace {

constexpr std::uint64_t kNsPerUs = 1000;
// More than this many bytes queued go out without waiting for a reason.
constexpr std::size_t kMaxQueued = 1U << 16;

// Marks a call of the queue, so that one from a signal handler meanwhile
// (the emergency switch-off) leaves the queue alone.
class Busy {
public:
    explicit Busy(volatile std::sig_atomic_t& flag) : flag_(flag), entered_(flag == 0) { flag_ = 1; }
    ~Busy() {
        if (entered_) {
            flag_ = 0;
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    [[nodiscard]] bool entered() const { return entered_; }

private:
    volatile std::sig_atomic_t& flag_;
    bool entered_;
};

}  // namespace

FtdiQueue::FtdiQueue(std::unique_ptr<FtdiTransport> transport, Clock& base, std::uint8_t pins)
    : transport_(std::move(transport)),
      base_(base),
      byteNs_((1000000000ULL + transport_->byteRate() - 1) / transport_->byteRate()),
      pins_(pins),
      stillSinceUs_(base.nowUs()),
      anchorUs_(stillSinceUs_) {}

FtdiQueue::~FtdiQueue() { send(); }

// The time the pins have stood still since the last transfer counts toward
// the wait; the rest is as many repeats of the pins as it lasts.
void FtdiQueue::holdWait() {
    if (waitNs_ == 0) {
        return;
    }
    std::uint64_t need = waitNs_;
    waitNs_ = 0;
    if (bytes_.empty()) {
        anchor();
        const std::uint64_t stillNs = (anchorUs_ - stillSinceUs_) * kNsPerUs;
        need = need > stillNs ? need - stillNs : 0;
    }
    bytes_.insert(bytes_.end(), (need + byteNs_ - 1) / byteNs_, pins_);
}

// A long wait: what is queued goes out, and the wait is slept from when it
// has come back (the pins stood still since then at the latest).
void FtdiQueue::sleepWait() {
    send();
    const std::uint64_t now = base_.nowUs();
    const std::uint64_t stillNs = (now - stillSinceUs_) * kNsPerUs;
    if (waitNs_ > stillNs) {
        base_.waitUs((waitNs_ - stillNs + kNsPerUs - 1) / kNsPerUs);
    }
    waitNs_ = 0;
    stillSinceUs_ = base_.nowUs();
}

// The first byte of a batch goes out no earlier than now.
void FtdiQueue::anchor() {
    if (bytes_.empty()) {
        anchorUs_ = std::max(base_.nowUs(), stillSinceUs_);
    }
}

void FtdiQueue::put(std::uint8_t pins) {
    const Busy busy(busy_);
    if (!busy.entered()) {
        return;
    }
    holdWait();
    anchor();
    bytes_.push_back(pins);
    pins_ = pins;
    if (bytes_.size() >= kMaxQueued && open_ == 0) {
        send();
    }
}

void FtdiQueue::wait(std::uint64_t us) {
    const Busy busy(busy_);
    if (!busy.entered()) {
        return;
    }
    waitNs_ += us * kNsPerUs;
    if (waitNs_ >= kFtdiSleepUs * kNsPerUs) {
        sleepWait();
    }
}

int FtdiQueue::post() {
    const Busy busy(busy_);
    if (!busy.entered()) {
        return -1;
    }
    holdWait();
    if (open_ == 0) {
        posts_.clear();
    }
    ++open_;
    posts_.push_back({bytes_.size(), -1});
    return static_cast<int>(posts_.size() - 1);
}

std::uint8_t FtdiQueue::collect(int ticket) {
    if (ticket < 0 || static_cast<std::size_t>(ticket) >= posts_.size()) {
        return 0xFF;
    }
    Post& p = posts_[static_cast<std::size_t>(ticket)];
    if (p.sample < 0) {
        const Busy busy(busy_);
        if (busy.entered()) {
            send();
        }
    }
    open_ = open_ > 0 ? open_ - 1 : 0;
    return static_cast<std::uint8_t>(p.sample < 0 ? 0xFF : p.sample);
}

void FtdiQueue::flush() {
    const Busy busy(busy_);
    if (busy.entered()) {
        send();
    }
}

void FtdiQueue::send() {
    const bool wanted = std::any_of(posts_.begin(), posts_.end(), [](const Post& p) { return p.sample < 0; });
    if (bytes_.empty() && !wanted) {
        return;
    }
    if (wanted && posts_.back().at == bytes_.size()) {
        anchor();
        bytes_.push_back(pins_);  // the sample after the last byte comes with the next
    }
    samples_.assign(bytes_.size(), 0xFF);
    std::string error;
    const bool sent = transport_->exchange(bytes_, samples_, error);
    ++transfers_;
    if (!sent && failure_.empty()) {
        failure_ = error;
    }
    for (Post& p : posts_) {
        if (p.sample < 0) {
            p.sample = sent ? samples_[p.at] : 0xFF;
        }
    }
    bytes_.clear();
    stillSinceUs_ = std::max(base_.nowUs(), anchorUs_);
}

std::uint64_t FtdiQueue::nowUs() {
    const std::uint64_t start = bytes_.empty() ? std::max(base_.nowUs(), stillSinceUs_) : anchorUs_;
    reportedUs_ = std::max(reportedUs_, start + (bytes_.size() * byteNs_ + waitNs_) / kNsPerUs);
    return reportedUs_;
}

std::string FtdiQueue::takeFailure() { return std::exchange(failure_, std::string{}); }

FtdiPinMap::FtdiPinMap(const Wiring& adapter) : wiring_(adapter) {
    for (std::size_t i = 0; i < kOutputLines; ++i) {
        if (const Wire& w = adapter.wire(static_cast<Line>(i)); w.pin != nullptr) {
            outputs_ |= w.pin->mask;
        }
    }
    const Wire& in = adapter.wire(Line::DataIn);
    dataIn_ = in.pin != nullptr ? in.pin->mask : 0;
    dataInInverted_ = in.inverted;
    constexpr std::uint8_t kD7 = 0x80;
    paperEnd_ = ((outputs_ | dataIn_) & kD7) == 0 ? kD7 : 0;
}

std::uint8_t FtdiPinMap::rawStatusFromPins(std::uint8_t pins) const {
    std::uint8_t raw = kFtdiRawFixed;
    if (((pins & dataIn_) != 0) != dataInInverted_) {
        raw |= kStatusAck;
    }
    if ((pins & paperEnd_) != 0) {
        raw |= kStatusNoPaper;
    }
    return raw;
}

std::uint8_t FtdiPinMap::pinsFromRawStatus(std::uint8_t raw) const {
    std::uint8_t pins = 0;
    if (((raw & kStatusAck) != 0) != dataInInverted_) {
        pins |= dataIn_;
    }
    if ((raw & kStatusNoPaper) != 0) {
        pins |= paperEnd_;
    }
    return pins;
}

void FtdiRegisters::writeData(std::uint8_t value) { queue_->put(pins_.pinsFromLines(value)); }

std::uint8_t FtdiRegisters::collectStatus(int ticket) { return pins_.rawStatusFromPins(queue_->collect(ticket)); }

FtdiLink openFtdiLink(std::unique_ptr<FtdiTransport> transport, Clock& base, std::string name,
                      std::unique_ptr<Clock> ownedBase, const FtdiPinMap& pins) {
    auto queue = std::make_shared<FtdiQueue>(std::move(transport), base, pins.pinsFromLines(kFtdiSafeLines));
    queue->put(pins.pinsFromLines(kFtdiSafeLines));
    queue->flush();
    FtdiLink link;
    link.queue = queue;
    link.clock = std::make_unique<FtdiClock>(queue, std::move(ownedBase));
    // The init line goes nowhere on the adapter: no hold for it.
    link.port = std::make_unique<BiosPrinter>(std::move(name), std::make_unique<FtdiRegisters>(queue, pins), [] {});
    return link;
}

FtdiLink openFtdiPort(const FtdiAddress& address, const FtdiPinMap& pins) {
    std::string error;
    auto transport = openFtdiUsb(address, pins.outputMask(), error);
    if (!transport) {
        return {std::make_unique<RealClock>(), std::make_unique<AbsentPort>(error), nullptr};
    }
    auto real = std::make_unique<RealClock>();
    Clock& base = *real;
    std::array<char, 24> id{};
    std::snprintf(id.data(), id.size(), "ftdi:%04x:%04x", static_cast<unsigned>(address.vid),
                  static_cast<unsigned>(address.pid));
    return openFtdiLink(std::move(transport), base, id.data(), std::move(real), pins);
}

namespace {

bool parseHex4(const std::string& text, int& out) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    out = std::stoi(text, nullptr, 16);
    return true;
}

bool parseSetting(const std::string& item, FtdiAddress& out, std::string& error) {
    if (item.rfind("serial=", 0) == 0 && item.size() > 7) {
        out.serial = item.substr(7);
        return true;
    }
    if (item.rfind("index=", 0) == 0) {
        const std::string n = item.substr(6);
        if (!n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos) {
            out.index = std::stoi(n);
            return true;
        }
    }
    // A and B of an FT2232H, A to D of an FT4232H: each channel a programmer of its own.
    if (item.size() == 11 && item.rfind("interface=", 0) == 0 &&
        std::string_view("ABCDabcd").find(item.back()) != std::string_view::npos) {
        out.interface = static_cast<char>(item.back() & ~0x20);
        return true;
    }
    error = "bad ftdi setting '" + item + "' (serial=S, index=N, interface=A|B|C|D)";
    return false;
}

}  // namespace

bool parseFtdiPort(const std::string& text, FtdiAddress& out, std::string& error) {
    FtdiAddress a;
    std::size_t pos = 4;  // after "ftdi"
    if (text.size() > pos && text[pos] == ':') {
        const std::size_t end = text.find(',', pos);
        const std::string ids = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        const std::size_t colon = ids.find(':');
        if (colon == std::string::npos || !parseHex4(ids.substr(0, colon), a.vid) ||
            !parseHex4(ids.substr(colon + 1), a.pid)) {
            error = "bad ftdi adapter '" + ids + "' (VID:PID in hexadecimal, such as 0403:6001)";
            return false;
        }
        pos = end;
    }
    while (pos != std::string::npos && pos < text.size()) {
        const std::size_t end = text.find(',', pos + 1);
        if (!parseSetting(text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1), a,
                          error)) {
            return false;
        }
        pos = end;
    }
    out = std::move(a);
    return true;
}

#ifdef LPTPIC_HAVE_LIBFTDI
bool ftdiBuilt() { return true; }
#else
bool ftdiBuilt() { return false; }

std::unique_ptr<FtdiTransport> openFtdiUsb(const FtdiAddress& /*address*/, std::uint8_t /*outputs*/,
                                           std::string& error) {
    error = "ftdi: this lptpic was built without libftdi1 (libftdi1-dev)";
    return nullptr;
}
#endif

}  // namespace lptpic
