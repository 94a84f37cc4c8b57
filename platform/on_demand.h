// SPDX-License-Identifier: EUPL-1.2
// A system library opened the first time the program needs it rather than when it starts: the
// print system's (CUPS, with its network and encryption libraries) and the sound theme's
// (libcanberra, with its codecs) cost a window that only computes a tenth of its start, and
// most runs of the program never print and never ding.
#pragma once

#include <memory>
#include <string>

namespace tributello::platform {

class OnDemandLibrary {
public:
    // Opens the library of that name (its soname, "libcups.so.2"), binding all of its symbols
    // now; what it needs is loaded with it.
    explicit OnDemandLibrary(const char *soname);
    ~OnDemandLibrary();
    OnDemandLibrary(const OnDemandLibrary &) = delete;
    OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

    // False when the library could not be opened, or one of its functions was not found.
    bool Usable() const { return handle_ != nullptr && error_.empty(); }
    // Why it is not usable: the system loader's own words; empty while it is.
    const std::string &Error() const { return error_; }

    // The function of that name, of type `Function`: the library header's own declaration,
    // given as decltype(::name) so that the types cannot drift and the program does not refer to
    // the function itself (which an unoptimised build would then need to link); or null (and
    // Usable() false from then on).
    template <typename Function>
    Function *Resolve(const char *name) {
        return reinterpret_cast<Function *>(Symbol(name));
    }

private:
    void *Symbol(const char *name);

    void *handle_ = nullptr;
    std::string error_;
};

// The folder of the running program, from the kernel's own link to it; empty when it cannot be
// read.
std::string ProgramFolder();

// One of the program's own shared objects, `file`, opened from beside the program: from
// `installedFolder` (where the package installs it, relative to `programFolder`), else from
// `programFolder` itself, where the build tree keeps it. Never from a path of the environment
// or the working folder. When neither opens, the library is unusable with the reason of the
// installed place.
std::unique_ptr<OnDemandLibrary> OpenProgramModule(const std::string &programFolder,
                                                   const char *installedFolder, const char *file);

}  // namespace tributello::platform
