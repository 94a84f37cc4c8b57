// SPDX-License-Identifier: EUPL-1.2
// Starts a window program on the current X display and times its first complete frame: from the
// start of the process to the last drawing into its mapped top-level window before that window
// has stood unchanged for a settling time. The drawing is seen through the X Damage extension,
// so the figure is what the display shows, whatever toolkit drew it. Then, once the program has
// idled, its memory. Prints one line:
//   frame_ms=F map_ms=M rss_kib=R hwm_kib=H
// Usage: first_frame [--settle MS] [--idle MS] -- COMMAND [ARGUMENT...]
// A display without a window manager is what it is meant for: the program's windows are then the
// root's children, and nothing but the program draws into them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start, Clock::time_point when) {
    return std::chrono::duration<double, std::milli>(when - start).count();
}

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "first_frame: %s\n", what);
    std::exit(1);
}

// A "Name: N kB" line of /proc/PID/status, or -1.
long StatusKib(pid_t pid, const char *name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

struct Window {
    xcb_damage_damage_t damage = 0;
    bool mapped = false;
};

}  // namespace

int main(int argc, char **argv) {
    int settleMs = 300;
    int idleMs = 1500;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string option = argv[first];
        if (option == "--") {
            ++first;
            break;
        }
        if (option == "--settle" && first + 1 < argc) {
            settleMs = std::atoi(argv[++first]);
        } else if (option == "--idle" && first + 1 < argc) {
            idleMs = std::atoi(argv[++first]);
        } else {
            Fail("usage: first_frame [--settle MS] [--idle MS] -- COMMAND [ARGUMENT...]");
        }
    }
    if (first >= argc) {
        Fail("no command given");
    }

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        Fail("cannot open the display");
    }
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present) {
        Fail("the display has no Damage extension");
    }
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                             nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        Fail("fork failed");
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[first], argv + first);
        _exit(127);
    }

    std::map<xcb_window_t, Window> windows;
    double mapMs = -1;
    double frameMs = -1;
    Clock::time_point lastDrawing{};
    const int fd = xcb_get_file_descriptor(connection);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (frameMs >= 0 && MillisecondsSince(lastDrawing, now) >= settleMs) {
            break;
        }
        if (MillisecondsSince(start, now) > 10000) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            Fail("no frame within ten seconds");
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            Fail("the program ended before its window was drawn");
        }
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection)) {
                Fail("lost the display");
            }
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, 5);
            continue;
        }
        const Clock::time_point when = Clock::now();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent == root) {
                Window &window = windows[created->window];
                window.damage = xcb_generate_id(connection);
                xcb_damage_create(connection, window.damage, created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(connection);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (auto found = windows.find(mapped->window); found != windows.end()) {
                found->second.mapped = true;
                if (mapMs < 0) {
                    mapMs = MillisecondsSince(start, when);
                }
            }
        } else if (type == extension->first_event + XCB_DAMAGE_NOTIFY) {
            const auto *damaged = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (auto found = windows.find(damaged->drawable);
                found != windows.end() && found->second.mapped) {
                lastDrawing = when;
                frameMs = MillisecondsSince(start, when);
            }
        }
        std::free(event);
    }

    const auto idleUntil = start + std::chrono::milliseconds(idleMs);
    std::this_thread::sleep_until(idleUntil);
    const long rss = StatusKib(child, "VmRSS");
    const long hwm = StatusKib(child, "VmHWM");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    std::printf("frame_ms=%.2f map_ms=%.2f rss_kib=%ld hwm_kib=%ld\n", frameMs, mapMs, rss, hwm);
    return 0;
}
