// Starts a program and reports how long it took until the X server mapped its first window, and
// its peak resident memory at that moment; then ends it. The watcher listens for MapNotify on the
// root window, so the program needs no cooperation and nothing polls.
//
//     map_watch TIMEOUT_MS PROGRAM [ARGS...]
//
// prints "map-ns=N peak-rss-kb=K" and exits 0, or exits 1 when the program ended or the timeout
// passed first.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

// POSIX leaves it to the program to declare this variable; the child gets the watcher's own
// environment through it, DISPLAY included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// XCB hands out replies, events and errors as malloc'ed blocks that the caller must release with
// free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The 0 is only_if_exists: the atom is created when no client has used the name yet, so it is
// valid even on a fresh server. A failed request gives XCB_ATOM_NONE.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::uint32_t> WindowPid(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t pidAtom) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // A window without the property still gets a reply, with format 0 and no bytes, so the null
    // check alone would not do before the four bytes are copied.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return pid;
}

// VmHWM of a live process: the peak resident set so far.
long PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of the key; strtol passes over the blanks and stops at the
            // unit, so "VmHWM:   5120 kB" gives 5120.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// SIGKILL cannot be caught or ignored, so the blocking wait that reaps the child does not depend
// on its cooperation.
void Stop(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

// Exit code 2 means the watch never began: every such return comes before a child is running, so
// none of them needs Stop.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_watch TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const auto timeout = std::chrono::milliseconds(std::strtol(argv[1], nullptr, 10));
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "map_watch: cannot connect to the X server\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t pidAtom = InternAtom(connection, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the server has accepted the event mask before the child starts; a window
    // mapped at once cannot slip by unseen.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask)));
    if (error) {
        std::fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 2;
    }

    // Taken after the connection and the atom are ready, so only the child's own start-up is
    // timed.
    const Clock::time_point started = Clock::now();
    pid_t child = 0;
    // The child's arguments begin at its own name, argv[2]. posix_spawn does not search PATH, so
    // PROGRAM has to be a path.
    if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "map_watch: cannot start %s\n", argv[2]);
        return 2;
    }
    const Clock::time_point deadline = started + timeout;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        // Empties XCB's queue before sleeping: waiting for the reply in WindowPid can pull events
        // off the socket into that queue, where poll on the descriptor would not notice them.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            const Reply<xcb_generic_event_t> event(raw);
            // The top bit only marks events sent by another client with SendEvent; the low seven
            // bits are the type.
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) {
                continue;
            }
            // Read before WindowPid, whose round trip to the server would otherwise be added to
            // the result.
            const Clock::time_point mapped = Clock::now();
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            // An empty optional differs from every number, so windows that name no process are
            // passed over like those of other programs.
            if (WindowPid(connection, map->window, pidAtom) != static_cast<std::uint32_t>(child)) {
                continue;
            }
            // Must precede Stop, as the child's entry in /proc loses its memory figures once it
            // dies.
            const long peak = PeakRssKb(child);
            Stop(child);
            std::printf(
                "map-ns=%lld peak-rss-kb=%ld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(mapped - started).count()),
                peak);
            return 0;
        }
        // xcb_poll_for_event returns null both for an empty queue and for a broken connection;
        // this tells them apart.
        if (xcb_connection_has_error(connection) != 0) {
            std::fprintf(stderr, "map_watch: lost the X server\n");
            Stop(child);
            return 1;
        }
        int status = 0;
        // WNOHANG returns 0 while the child runs. A match has already reaped it, so Stop is not
        // called here.
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "map_watch: %s ended before mapping a window\n", argv[2]);
            return 1;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so 0.7 ms left counts as 0 and ends the wait.
        if (left.count() <= 0) {
            std::fprintf(stderr, "map_watch: no window of %s mapped in time\n", argv[2]);
            Stop(child);
            return 1;
        }
        // Wakes at least every 50 ms to notice a child that died without mapping anything.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}
