#include "batch/many.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace lptpic {

namespace {

// A port's child and the parent talk over one socket: the parent sends
// "go NUMBER" (or "go -") to start a chip and "quit" to end the run; the
// child sends what it printed ("E" or "O", the length, a newline and the
// text) and, once each chip is done, "S STATUS USED".

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads lines and counted texts from the socket.
class Channel {
public:
    explicit Channel(UniqueFd fd) : fd_(std::move(fd)) {}
    [[nodiscard]] int fd() const { return fd_.get(); }
    void close() { fd_ = UniqueFd(); }
    // The next line without its newline; nullopt at the end.
    std::optional<std::string> line() {
        for (;;) {
            if (const std::size_t nl = buf_.find('\n'); nl != std::string::npos) {
                std::string l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return l;
            }
            if (!fill()) {
                return std::nullopt;
            }
        }
    }
    std::optional<std::string> bytes(std::size_t n) {
        while (buf_.size() < n) {
            if (!fill()) {
                return std::nullopt;
            }
        }
        std::string b = buf_.substr(0, n);
        buf_.erase(0, n);
        return b;
    }

private:
    bool fill() {
        std::array<char, 4096> chunk{};
        for (;;) {
            const ssize_t n = ::read(fd_.get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            buf_.append(chunk.data(), static_cast<std::size_t>(n));
            return true;
        }
    }
    UniqueFd fd_;
    std::string buf_;
};

// A stream whose text is kept until it is taken.
class HeldStream {
public:
    HeldStream() {
        const cookie_io_functions_t io{nullptr, &HeldStream::write, nullptr, nullptr};
        file_.reset(::fopencookie(this, "w", io));
    }
    [[nodiscard]] std::FILE* file() const { return file_.get(); }
    std::string take() {
        std::fflush(file_.get());
        return std::exchange(text_, {});
    }

private:
    static ssize_t write(void* self, const char* data, std::size_t size) {
        static_cast<HeldStream*>(self)->text_.append(data, size);
        return static_cast<ssize_t>(size);
    }
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string text_;
    std::unique_ptr<std::FILE, Close> file_;
};

// The port's child: runs its port and never returns.
[[noreturn]] void runChild(std::size_t index, const BatchJob& job, const std::string& port, Channel& channel,
                           const PortRun& runPort, pid_t parent) {
    // The port is switched off when the parent ends without telling it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(kBatchFailed);  // it ended before the line above
    }
    if (const int null = ::open("/dev/null", O_RDONLY); null >= 0) {
        ::dup2(null, STDIN_FILENO);  // the parent alone answers the next-chip question
        ::close(null);
    }
    HeldStream err;
    HeldStream out;
    const auto sendHeld = [&] {
        for (auto [kind, stream] : {std::pair{'E', &err}, std::pair{'O', &out}}) {
            if (const std::string text = stream->take(); !text.empty()) {
                sendAll(channel.fd(), kind + std::to_string(text.size()) + "\n" + text);
            }
        }
    };
    std::optional<std::uint64_t> number;
    const NextChip go = [&] {
        const std::optional<std::string> l = channel.line();
        if (!l || l->rfind("go ", 0) != 0) {
            return false;
        }
        const std::string n = l->substr(3);
        number = n == "-" ? std::nullopt : std::optional<std::uint64_t>(std::strtoull(n.c_str(), nullptr, 10));
        return true;
    };
    if (!go()) {
        ::_exit(kBatchOk);
    }
    BatchJob mine = job;
    mine.many = PortOfMany{port, [&number] { return number; },
                           [&](int status, bool used) {
                               sendHeld();
                               sendAll(channel.fd(), "S" + std::to_string(status) + " " + (used ? "1" : "0") + "\n");
                           }};
    int status = kBatchFailed;
    try {
        status = runPort(index, mine, err.file(), out.file(), go);
    } catch (...) {
        std::fputs("lptpic: the run of this port failed\n", err.file());
    }
    sendHeld();
    ::_exit(status);
}

// The children's ids, for the signals the parent passes on to them.
std::array<volatile std::sig_atomic_t, kMaxPorts> childIds{};

void passOn(int sig) {
    for (const volatile std::sig_atomic_t& id : childIds) {
        if (id > 0) {
            ::kill(static_cast<pid_t>(id), sig);
        }
    }
}

// While the parent waits on its children, an interrupt or a termination
// goes to each of them, which switch their chips off and end; the parent
// then says what each said and ends with them.
class PassSignalsOn {
public:
    PassSignalsOn() {
        struct sigaction sa {};
        sa.sa_handler = passOn;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals.at(i), &sa, &old_.at(i));
        }
    }
    ~PassSignalsOn() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals.at(i), &old_.at(i), nullptr);
        }
        for (volatile std::sig_atomic_t& id : childIds) {
            id = 0;
        }
    }
    PassSignalsOn(const PassSignalsOn&) = delete;
    PassSignalsOn& operator=(const PassSignalsOn&) = delete;

private:
    static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    std::array<struct sigaction, kSignals.size()> old_{};
};

struct Child {
    std::string port;
    pid_t pid = -1;
    std::unique_ptr<Channel> channel;
    bool running = true;                 // has not ended its run
    std::optional<std::uint64_t> number;  // the chip's serial number
};

// Each line of `text` to `to` after the port.
void sayPrefixed(std::FILE* to, const std::string& port, const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        std::fprintf(to, "[%s] %.*s\n", port.c_str(), static_cast<int>(end - begin), text.data() + begin);
        begin = end + 1;
    }
    std::fflush(to);
}

// What the child says until its chip is done (true, with its outcome) or
// its run ends (false).
bool hearChip(Child& c, std::FILE* err, std::FILE* out, bool& numberUsed) {
    for (;;) {
        const std::optional<std::string> head = c.channel->line();
        if (!head || head->empty()) {
            return false;
        }
        if ((*head)[0] == 'S') {
            numberUsed = head->size() > 1 && head->back() == '1';
            return true;
        }
        const std::optional<std::string> text =
            c.channel->bytes(static_cast<std::size_t>(std::strtoull(head->c_str() + 1, nullptr, 10)));
        if (!text) {
            return false;
        }
        sayPrefixed((*head)[0] == 'O' ? out : err, c.port, *text);
    }
}

// The serial numbers of a run of several ports: a number a chip left
// unused goes first to the next chip; the serial file keeps the lowest
// number never handed out, so that no number is given twice.
class SerialNumbers {
public:
    SerialNumbers(const BatchJob& job, std::uint64_t first) : job_(job), fresh_(first) {}
    std::optional<std::uint64_t> take() {
        if (!unused_.empty()) {
            const std::uint64_t n = *unused_.begin();
            unused_.erase(unused_.begin());
            return n;
        }
        if (!fresh_) {
            return std::nullopt;
        }
        const std::uint64_t n = *fresh_;
        last_ = n;
        fresh_ = nextSerial(*job_.serial, n);
        return n;
    }
    void giveBack(std::uint64_t n) { unused_.insert(n); }
    [[nodiscard]] std::uint64_t last() const { return last_; }
    // After a round: false with the reason said when the file is not written.
    bool save(std::FILE* err) const {
        std::string why;
        if (job_.serialFile.empty() || !fresh_ || saveNextSerial(job_.serialFile, *fresh_, why)) {
            return true;
        }
        std::fprintf(err, "lptpic: %s\n", why.c_str());
        return false;
    }

private:
    const BatchJob& job_;
    std::optional<std::uint64_t> fresh_;
    std::uint64_t last_ = 0;
    std::set<std::uint64_t> unused_;
};

int worstOf(int a, int b) { return a == kBatchOk || (b != kBatchOk && b > a) ? b : a; }

// Starts every running child's next chip, each with its number; false
// when the numbers run out (nothing is started then).
bool startRound(std::vector<Child>& children, std::optional<SerialNumbers>& numbers, std::FILE* err) {
    for (Child& c : children) {
        if (c.running && numbers) {
            c.number = numbers->take();
            if (!c.number) {
                std::fprintf(err, "lptpic: --serial: the numbers run out after %llu\n",
                             static_cast<unsigned long long>(numbers->last()));
                return false;
            }
        }
    }
    for (Child& c : children) {
        if (c.running && !sendAll(c.channel->fd(), "go " + (c.number ? std::to_string(*c.number) : "-") + "\n")) {
            c.running = false;
        }
    }
    return true;
}

// The round's chips, port after port; true when one goes on.
bool hearRound(std::vector<Child>& children, std::optional<SerialNumbers>& numbers, std::FILE* err, std::FILE* out) {
    bool any = false;
    for (Child& c : children) {
        if (!c.running) {
            continue;
        }
        bool used = false;
        c.running = hearChip(c, err, out, used);
        // A chip whose port ended without a word keeps its number: it may be on the chip.
        if (c.running && !used && c.number && numbers) {
            numbers->giveBack(*c.number);
        }
        any = any || c.running;
    }
    return any;
}

// The end of every child: what it says last, and its status.
int endChildren(std::vector<Child>& children, std::FILE* err, std::FILE* out) {
    int status = kBatchOk;
    for (Child& c : children) {
        if (c.running) {
            sendAll(c.channel->fd(), "quit\n");
        }
        bool used = false;
        while (hearChip(c, err, out, used)) {
        }
        c.channel->close();
        int ws = 0;
        while (::waitpid(c.pid, &ws, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(ws)) {
            status = worstOf(status, WEXITSTATUS(ws));
        } else {
            // As a run of one port that a signal ends.
            sayPrefixed(err, c.port, "lptpic: ended by signal " + std::to_string(WTERMSIG(ws)));
            status = worstOf(status, 128 + WTERMSIG(ws));
        }
    }
    return status;
}

}  // namespace

int runOnPorts(const BatchJob& job, const std::vector<std::string>& ports, const PortRun& runPort, std::FILE* err,
               const NextChip& next, std::FILE* out, const std::function<bool(std::string&)>& dropRoot) {
    std::fflush(err);
    std::fflush(out);
    std::vector<Child> children;
    const pid_t parent = ::getpid();
    for (std::size_t i = 0; i < ports.size() && i < kMaxPorts; ++i) {
        std::array<int, 2> fds{};
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()) != 0) {
            std::fprintf(err, "lptpic: %s: no channel to its process\n", ports[i].c_str());
            break;
        }
        UniqueFd mine(fds[0]);
        Channel theirs{UniqueFd(fds[1])};
        const pid_t pid = ::fork();
        if (pid == 0) {
            mine = UniqueFd();
            for (Child& c : children) {
                c.channel->close();
            }
            runChild(i, job, ports[i], theirs, runPort, parent);
        }
        if (pid < 0) {
            std::fprintf(err, "lptpic: %s: no process for it\n", ports[i].c_str());
            break;
        }
        childIds.at(i) = pid;
        children.push_back({ports[i], pid, std::make_unique<Channel>(std::move(mine)), true, std::nullopt});
    }
    const PassSignalsOn passOn;
    int status = children.size() == ports.size() ? kBatchOk : kBatchNoPort;
    // The children wait for their first chip: nothing is opened before this.
    std::optional<SerialNumbers> numbers;
    if (std::string why; status == kBatchOk && dropRoot && !dropRoot(why)) {
        std::fprintf(err, "lptpic: %s\n", why.c_str());
        status = kBatchFailed;
    } else if (status == kBatchOk && job.serial) {
        const std::optional<std::uint64_t> first =
            firstSerial(*job.serial, job.log, job.serialFile, why, job.serialUsedOnFail);
        if (!first) {
            std::fprintf(err, "lptpic: %s\n", why.c_str());
            status = kBatchFileError;  // before any port is opened
        } else {
            numbers.emplace(job, *first);
        }
    }
    if (status != kBatchOk) {
        for (Child& c : children) {
            c.running = false;
            sendAll(c.channel->fd(), "quit\n");
        }
    }
    for (bool more = status == kBatchOk; more;) {
        if (!startRound(children, numbers, err)) {
            status = worstOf(status, kBatchFileError);
            break;
        }
        more = hearRound(children, numbers, err, out);
        if (numbers && !numbers->save(err)) {
            status = worstOf(status, kBatchFileError);
            break;
        }
        if (!job.repeat || !more) {
            break;
        }
        std::fputs("Next chip: Enter; quit: q and Enter\n", err);
        std::fflush(err);
        more = next();
    }
    return worstOf(status, endChildren(children, err, out));
}

}  // namespace lptpic
