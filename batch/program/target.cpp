// SPDX-License-Identifier: EUPL-1.2
// The targets' common part: the table of files removed on a signal, and the ending of a run's
// targets together. The system's own calls are in target_posix.cpp and target_windows.cpp.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <utility>

#include "target.h"
#include "target_files.h"

#ifdef _WIN32
#include <windows.h>

#include "host.h"
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace tributello::batch {
namespace files {
namespace {

// The temporary files to remove when a signal ends the program: a fixed table, so that the
// handler needs neither memory nor locks. A slot's path is written before it is armed.
#ifdef _WIN32
using PathChar = wchar_t;
constexpr std::size_t kMaxPath = 32768;
#else
using PathChar = char;
constexpr std::size_t kMaxPath = PATH_MAX;
#endif
struct PendingRemoval {
    PathChar path[kMaxPath];
    std::atomic<bool> armed{false};
};
PendingRemoval pendingRemovals[2];
static_assert(std::atomic<bool>::is_always_lock_free);

void RemovePendingFiles() {
    for (PendingRemoval &pending : pendingRemovals) {
        if (pending.armed.load()) {
#ifdef _WIN32
            DeleteFileW(pending.path);
#else
            unlink(pending.path);
#endif
        }
    }
}

#ifdef _WIN32

BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    RemovePendingFiles();
    return FALSE;  // and on to the default handler, which ends the program
}

void RemoveOnSignals() {
    static const bool installed = SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE) != 0;
    (void)installed;
}

#else

void RemoveAndRaise(int signal) {
    RemovePendingFiles();
    // The handler was reset to the default on entry: the program ends by the signal itself, so
    // that its exit status tells which.
    raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveOnSignals() {
    static const bool installed = [] {
        for (const int signal : kEndingSignals) {
            struct sigaction action {};
            if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
                continue;  // ignored by whoever started the program (nohup): left so
            }
            action = {};
            action.sa_handler = RemoveAndRaise;
            action.sa_flags = SA_RESETHAND;
            sigfillset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

sigset_t signalsBefore;

#endif

}  // namespace

int Arm(const std::string &name) {
    RemoveOnSignals();
#ifdef _WIN32
    const std::wstring path = Utf16(name);
#else
    const std::string &path = name;
#endif
    for (int slot = 0; slot < 2; ++slot) {
        PendingRemoval &pending = pendingRemovals[slot];
        if (!pending.armed.load() && path.size() < kMaxPath) {
            std::copy(path.begin(), path.end(), pending.path);
            pending.path[path.size()] = 0;
            pending.armed.store(true);
            return slot;
        }
    }
    return -1;
}

void Disarm(int &slot) {
    if (slot >= 0) {
        pendingRemovals[slot].armed.store(false);
        slot = -1;
    }
}

#ifdef _WIN32
void HoldSignals() {}
void ReleaseSignals() {}
#else
void HoldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) {
        sigaddset(&held, signal);
    }
    pthread_sigmask(SIG_BLOCK, &held, &signalsBefore);
}
void ReleaseSignals() {
    pthread_sigmask(SIG_SETMASK, &signalsBefore, nullptr);
}
#endif

void Report(std::FILE *errors, const std::string &name, const std::string &what) {
    std::fprintf(errors, "tributello-batch: %s: %s\n", name.c_str(), what.c_str());
}

}  // namespace files

OutputTarget::~OutputTarget() {
    Discard();
}

bool OutputTarget::SameFileAs(const OutputTarget &other) const {
    return !identity_.empty() && identity_ == other.identity_;
}

bool OutputTarget::IsStandardOutput() const {
    return standardOutput_;
}

bool FinishTargets(bool keep, OutputTarget &first, OutputTarget &second, std::FILE *errors) {
    if (keep) {
        const bool firstWritten = first.Close(errors);
        const bool secondWritten = second.Close(errors);
        keep = firstWritten && secondWritten;
    }
    if (!keep) {
        first.Discard();
        second.Discard();
        return false;
    }
    // A target rewritten in place goes first: a rename cannot stop half way, and the last
    // target put in place needs nothing kept to go back to.
    OutputTarget *order[2] = {&first, &second};
    if (!first.RewrittenInPlace() && second.RewrittenInPlace()) {
        std::swap(order[0], order[1]);
    }
    const bool pending[2] = {order[0]->Pending(), order[1]->Pending()};
    files::HoldSignals();
    OutputTarget *failed = nullptr;
    int prepared = 0;
    for (; prepared < 2 && failed == nullptr; ++prepared) {
        if (!order[prepared]->Prepare(pending[0] && pending[1] && prepared == 0, errors)) {
            failed = order[prepared];
        }
    }
    for (int applied = 0; applied < prepared && failed == nullptr; ++applied) {
        if (!order[applied]->Apply(errors)) {
            failed = order[applied];
        }
    }
    if (failed != nullptr) {
        for (int undone = prepared - 1; undone >= 0; --undone) {
            OutputTarget &target = *order[undone];
            if (target.Undo(errors) && &target != failed && pending[undone]) {
                files::Report(errors, target.Name(),
                              "lasciato com'era, perch\u00E9 " + failed->Name() +
                                  " non \u00E8 stato sostituito");
            }
        }
    } else {
        first.Release();
        second.Release();
    }
    first.Discard();
    second.Discard();
    files::ReleaseSignals();
    return failed == nullptr;
}

}  // namespace tributello::batch
