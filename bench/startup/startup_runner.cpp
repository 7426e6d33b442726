// Start-up benchmark runner: starts two programs in turn on the X server named by
// DISPLAY, many times, alternating A, B, A, B, and reports for each the medians of
//
//  - time to first frame: from just before posix_spawn() to the moment the X
//    server holds the program's first window drawn in full. The runner watches
//    from outside, on its own X connection: it selects SubstructureNotify on the
//    root window, puts a DAMAGE object (bounding-box level, never subtracted) on
//    each top-level window the moment the server reports its creation, and takes
//    the time when the damage accumulated on a mapped window covers the whole of
//    it. Qt's xcb windows have no background pixmap, so mapping alone draws
//    nothing: the damage is the program's own first paint landing in the server,
//    after the client-side rendering and the transfer that an in-process
//    timestamp would miss. The time of the MapNotify is kept as well.
//  - CPU time and peak resident memory from wait4()'s rusage. The runner ends the
//    program with SIGTERM as soon as its frame is complete. Neither program
//    handles the signal, so both end the same way, and the figures cover the
//    whole life up to the first frame and nothing after it.
//
// The server must have no window manager, so that top-level windows are the
// programs' own (tools/with-xvfb.sh gives a private Xvfb). One warm-up run of
// each program comes first and is not counted: it fills the page cache and
// fontconfig's cache, which a user's machine has warm too.
//
// Usage: startup_runner [--runs N] [--cpus N] [--out FILE] [--snapshot PREFIX]
//                       PROGRAM_A [ARG...] -- PROGRAM_B [ARG...]
// The ratios are A / B. Both programs run pinned to the same N CPUs (2 unless
// told; 0 leaves them to the scheduler). --snapshot writes each program's first
// frame from the warm-up run as PREFIX-<name>.ppm, to see that the frame timed
// is complete.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

namespace {

constexpr int kTimeoutMs = 30000;

struct Program {
    std::string name;
    std::vector<std::string> argv;
};

struct Run {
    double mapMs = 0;
    double frameMs = 0;
    double userMs = 0;
    double systemMs = 0;
    double faults = 0;
    double peakKiB = 0;
    int width = 0;
    int height = 0;
};

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "startup_runner: %s\n", message.c_str());
    std::exit(1);
}

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

class Observer {
  public:
    Observer() {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            fail("cannot connect to the X server named by DISPLAY");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;

        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
            m_conn, xcb_damage_query_version(m_conn, 1, 1), nullptr));
        if (!version)
            fail("DAMAGE version query failed");

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~Observer() { xcb_disconnect(m_conn); }
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

    Run measure(const Program &program, const std::string &snapshot) {
        m_windows.clear();
        std::vector<char *> argv;
        for (const std::string &arg : program.argv)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);

        Run run;
        const double start = nowMs();
        pid_t pid = 0;
        if (const int err = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ))
            fail("cannot start " + program.argv[0] + ": " + std::strerror(err));

        xcb_window_t framed = XCB_NONE;
        while (framed == XCB_NONE) {
            xcb_generic_event_t *event = waitForEvent(start, pid);
            const double t = nowMs();
            framed = handle(event, t - start, run);
            std::free(event);
        }
        if (!snapshot.empty())
            writeSnapshot(framed, snapshot);

        kill(pid, SIGTERM);
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid)
            fail("wait4 failed");
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
            fail(program.name + " ended by itself before it was stopped");
        const auto ms = [](const timeval &t) {
            return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
        };
        run.userMs = ms(usage.ru_utime);
        run.systemMs = ms(usage.ru_stime);
        run.faults = double(usage.ru_minflt + usage.ru_majflt);
        run.peakKiB = double(usage.ru_maxrss);

        // The next program starts only once the server has torn this one's
        // windows down, so that work does not fall into the next run.
        const double end = nowMs();
        while (m_windows.count(framed)) {
            xcb_generic_event_t *event = waitForEvent(end, 0);
            handle(event, 0, run);
            std::free(event);
        }
        return run;
    }

  private:
    struct Window {
        xcb_damage_damage_t damage = XCB_NONE;
        bool mapped = false;
    };

    void sync() {
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }

    xcb_generic_event_t *waitForEvent(double since, pid_t child) {
        for (;;) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_conn))
                return event;
            if (xcb_connection_has_error(m_conn))
                fail("lost the X connection");
            if (child != 0 && waitpid(child, nullptr, WNOHANG) == child)
                fail("the program under test ended before its first frame");
            const int left = kTimeoutMs - int(nowMs() - since);
            if (left <= 0)
                fail("no complete frame within " + std::to_string(kTimeoutMs / 1000) + " s");
            pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            // Short slices only so that a program that dies is noticed.
            if (poll(&fd, 1, std::min(left, 100)) < 0 && errno != EINTR)
                fail("poll failed");
        }
    }

    // Returns the window whose first frame this event completes, if any.
    xcb_window_t handle(xcb_generic_event_t *event, double ms, Run &run) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent != m_root || e->override_redirect)
                return XCB_NONE;
            // An input-only window refuses the damage object; its error event
            // arrives and is ignored below.
            Window &w = m_windows[e->window];
            w.damage = xcb_generate_id(m_conn);
            xcb_damage_create(m_conn, w.damage, e->window, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            xcb_flush(m_conn);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const auto w = m_windows.find(e->window);
            if (w != m_windows.end() && !w->second.mapped) {
                w->second.mapped = true;
                if (run.mapMs == 0)
                    run.mapMs = ms;
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            // The server frees the damage object with its window.
            m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
        } else if (type == m_damageEvent) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const auto w = m_windows.find(e->drawable);
            if (w == m_windows.end() || !w->second.mapped || run.frameMs != 0)
                return XCB_NONE;
            const bool whole = e->area.x <= 0 && e->area.y <= 0 &&
                               e->area.x + e->area.width >= e->geometry.width &&
                               e->area.y + e->area.height >= e->geometry.height;
            if (whole) {
                run.frameMs = ms;
                run.width = e->geometry.width;
                run.height = e->geometry.height;
                return e->drawable;
            }
        }
        return XCB_NONE;
    }

    void writeSnapshot(xcb_window_t window, const std::string &path) {
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr));
        if (!geometry)
            fail("cannot read the window's geometry");
        XcbReply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(m_conn,
                                xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              geometry->width, geometry->height, ~0u),
                                nullptr));
        if (!image || image->depth < 24)
            fail("cannot read the window's pixels (a 24-bit screen is needed)");
        const uint8_t *pixels = xcb_get_image_data(image.get());
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << geometry->width << ' ' << geometry->height << "\n255\n";
        // 32 bits a pixel, blue, green, red, unused.
        for (int i = 0; i < geometry->width * geometry->height; ++i)
            out.put(char(pixels[4 * i + 2])).put(char(pixels[4 * i + 1])).put(char(pixels[4 * i]));
        if (!out)
            fail("cannot write " + path);
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_damageEvent = 0;
    std::unordered_map<xcb_window_t, Window> m_windows;
};

struct Summary {
    double median = 0, q1 = 0, q3 = 0;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const double pos = q * double(values.size() - 1);
        const auto lo = std::size_t(pos);
        const std::size_t hi = std::min(lo + 1, values.size() - 1);
        return values[lo] + (values[hi] - values[lo]) * (pos - double(lo));
    };
    return {at(0.5), at(0.25), at(0.75)};
}

// Both programs run on the same few CPUs, the last ones the runner may use: a
// program that migrates between cores mid-start starts with cold caches, and
// that noise is larger than the difference measured. The threads each program
// starts share those CPUs as they would on a small machine.
void pinToLastCpus(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        fail("cannot read the CPUs allowed");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < count; --cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        fail("cannot pin to the chosen CPUs");
}

std::string baseName(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void usage() {
    std::fprintf(stderr,
                 "usage: startup_runner [--runs N] [--cpus N] [--out FILE] [--snapshot PREFIX] "
                 "PROGRAM_A [ARG...] -- PROGRAM_B [ARG...]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[]) {
    int runs = 100;
    int cpus = 2;
    std::string out;
    std::string snapshot;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            usage();
        if (option == "--runs")
            runs = std::atoi(argv[++i]);
        else if (option == "--out")
            out = argv[++i];
        else if (option == "--snapshot")
            snapshot = argv[++i];
        else if (option == "--cpus")
            cpus = std::atoi(argv[++i]);
        else
            usage();
    }
    std::vector<Program> programs(1);
    for (; i < argc; ++i) {
        if (std::string(argv[i]) == "--" && programs.size() == 1)
            programs.emplace_back();
        else
            programs.back().argv.emplace_back(argv[i]);
    }
    if (runs < 1 || cpus < 0 || programs.size() != 2 || programs[0].argv.empty() ||
        programs[1].argv.empty())
        usage();
    for (Program &p : programs) {
        p.name = baseName(p.argv[0]);
        // One program against itself with other arguments: tell the rows apart.
        if (programs[0].argv[0] == programs[1].argv[0])
            for (std::size_t a = 1; a < p.argv.size(); ++a)
                p.name += "_" + p.argv[a];
    }

    // A desktop session has a runtime directory; without one Qt warns on every
    // start and makes one under /tmp.
    std::string runtimeDir = "/tmp/startup_runner.XXXXXX";
    const bool ownRuntimeDir = !std::getenv("XDG_RUNTIME_DIR");
    if (ownRuntimeDir) {
        if (!mkdtemp(runtimeDir.data()))
            fail("cannot make a runtime directory");
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    }

    if (cpus > 0)
        pinToLastCpus(cpus);

    Observer observer;
    std::vector<std::vector<Run>> results(2);
    for (std::size_t p = 0; p < 2; ++p)
        observer.measure(programs[p],
                         snapshot.empty() ? "" : snapshot + "-" + programs[p].name + ".ppm");
    for (int r = 0; r < runs; ++r)
        for (std::size_t p = 0; p < 2; ++p)
            results[p].push_back(observer.measure(programs[p], ""));

    struct Measure {
        const char *name;
        double Run::*value;
        const char *format;
    };
    const Measure measures[] = {
        {"mapped (ms)", &Run::mapMs, "%.1f"},    {"first frame (ms)", &Run::frameMs, "%.1f"},
        {"CPU user (ms)", &Run::userMs, "%.1f"}, {"CPU system (ms)", &Run::systemMs, "%.1f"},
        {"page faults", &Run::faults, "%.0f"},   {"peak RSS (KiB)", &Run::peakKiB, "%.0f"},
    };

    std::ostringstream table;
    char line[256];
    table << "# Start-up: " << programs[0].name << " beside " << programs[1].name << ", " << runs
          << " runs each, alternating, "
          << (cpus > 0 ? "on " + std::to_string(cpus) + " pinned CPUs" : "CPUs unpinned") << "\n"
          << "# medians, first and third quartiles in brackets; ratio of the medians\n"
          << "# first frame: exec to the window drawn in full on the X server (DAMAGE)\n"
          << "# CPU, faults, peak RSS: rusage of the whole life up to that frame\n";
    const auto row = [&](const std::string &a, const std::string &b, const std::string &c,
                         const std::string &d) {
        std::snprintf(line, sizeof line, "%-18s %-24s %-24s %s\n", a.c_str(), b.c_str(), c.c_str(),
                      d.c_str());
        table << line;
    };
    row("measure", programs[0].name, programs[1].name, "ratio");
    std::string windows[2];
    for (std::size_t p = 0; p < 2; ++p)
        windows[p] = std::to_string(results[p].front().width) + "x" +
                     std::to_string(results[p].front().height);
    row("window", windows[0], windows[1], windows[0] == windows[1] ? "" : "sizes differ");
    for (const Measure &m : measures) {
        Summary s[2];
        std::string cells[2];
        for (std::size_t p = 0; p < 2; ++p) {
            std::vector<double> values;
            for (const Run &run : results[p])
                values.push_back(run.*m.value);
            s[p] = summarise(values);
            char median[32], q1[32], q3[32];
            std::snprintf(median, sizeof median, m.format, s[p].median);
            std::snprintf(q1, sizeof q1, m.format, s[p].q1);
            std::snprintf(q3, sizeof q3, m.format, s[p].q3);
            cells[p] = std::string(median) + " [" + q1 + ", " + q3 + "]";
        }
        char ratio[32] = "-";
        if (s[1].median > 0)
            std::snprintf(ratio, sizeof ratio, "%.3f", s[0].median / s[1].median);
        row(m.name, cells[0], cells[1], ratio);
    }

    if (ownRuntimeDir)
        rmdir(runtimeDir.c_str());
    std::fputs(table.str().c_str(), stdout);
    if (!out.empty()) {
        std::ofstream file(out);
        file << table.str();
        if (!file)
            fail("cannot write " + out);
    }
    return 0;
}
