// board-sim: plays the IO board on a pseudo terminal.
//
//   board-sim [--link PATH] [--script "t=0 in=0x001; t=500ms in=0x000"] [--inputs 0x000]
//             [--clock mono] [--verbose]
//
// The first line printed is "pty <device>"; point the monitor's io/serialDevice at it (or at
// the --link path). Commands are read from stdin, one per line: in <word>, corrupt [n],
// drop [n], split [n], mute, unmute, stuck <word>, unstuck, aux <word>, garbage [n], state, quit.
// Every frame received is printed with a time stamp (seconds since start, or CLOCK_MONOTONIC
// with --clock mono).
#include "boardsim.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

void usage()
{
    std::fprintf(stderr,
                 "usage: board-sim [--link PATH] [--script TEXT] [--inputs WORD] [--clock mono] "
                 "[--verbose]\n");
}
} // namespace

int main(int argc, char **argv)
{
    std::string link, script;
    long initialInputs = 0;
    bool absoluteClock = false, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--link" && value(link)) {
        } else if (a == "--script" && value(script)) {
        } else if (a == "--inputs" && value(v)) {
            initialInputs = std::strtol(v.c_str(), nullptr, 0);
        } else if (a == "--clock" && value(v)) {
            absoluteClock = v == "mono";
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            usage();
            return 2;
        }
    }

    std::vector<BoardSim::Event> events;
    std::string error;
    if (!BoardSim::parseScript(script, events, error)) {
        std::fprintf(stderr, "board-sim: %s\n", error.c_str());
        return 2;
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const BoardSim::Event &a, const BoardSim::Event &b) { return a.atSeconds < b.atSeconds; });

    int master = -1, slave = -1;
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "board-sim: openpty: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw line both ways; the slave stays open here so the line never hangs up between
    // openings by the monitor.
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);

    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) != 0) {
            std::fprintf(stderr, "board-sim: symlink %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("pty %s\n", name);
    std::fflush(stdout);

    BoardSim sim(master, stdout, absoluteClock, verbose);
    if (initialInputs)
        sim.command("in " + std::to_string(initialInputs & 0x3FF));
    const double start = sim.now();
    size_t nextEvent = 0;
    bool stdinOpen = true;
    std::string pending;
    bool running = true;

    while (running && !g_stop) {
        int timeoutMs = 100;
        if (nextEvent < events.size()) {
            const double due = start + events[nextEvent].atSeconds - sim.now();
            timeoutMs = std::max(0, std::min(timeoutMs, static_cast<int>(due * 1000.0)));
        }
        const int heldMs = sim.msUntilDue();
        if (heldMs >= 0)
            timeoutMs = std::min(timeoutMs, heldMs);
        pollfd fds[2] = {{master, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeoutMs);
        if (rc < 0 && errno != EINTR)
            break;
        sim.sendDue();
        while (nextEvent < events.size() && sim.now() - start >= events[nextEvent].atSeconds)
            running = sim.command(events[nextEvent++].command) && running;
        if (rc <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint8_t buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                sim.receive(buf, static_cast<size_t>(n));
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[1024];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;  // keep playing the board without a console
            } else {
                pending.append(buf, static_cast<size_t>(n));
                size_t nl;
                while (running && (nl = pending.find('\n')) != std::string::npos) {
                    running = sim.command(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                }
                if (pending.size() > 4096)
                    pending.clear();
            }
        }
    }
    if (!link.empty())
        ::unlink(link.c_str());
    ::close(master);
    ::close(slave);
    return 0;
}
