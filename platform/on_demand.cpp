// SPDX-License-Identifier: EUPL-1.2
#include "on_demand.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace tributello::platform {
namespace {

// dlerror() clears the message as it returns it, so this is called once, right after the failure.
// The fallback stands in when the loader left no text.
std::string LoaderError(const char *fallback) {
    const char *said = dlerror();
    return said != nullptr ? said : fallback;
}

}  // namespace

OnDemandLibrary::OnDemandLibrary(const char *soname) {
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a later call.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = LoaderError(soname);
    }
}

// The library stays loaded: a sound may still be playing on its thread, and the print system
// keeps its connection to the server.
OnDemandLibrary::~OnDemandLibrary() = default;

void *OnDemandLibrary::Symbol(const char *name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // Drops any older message, so the one read below belongs to this dlsym.
    dlerror();
    void *found = dlsym(handle_, name);
    // Only the first missing name is recorded; later lookups still run.
    if (found == nullptr && error_.empty()) {
        error_ = LoaderError(name);
    }
    return found;
}

std::string ProgramFolder() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink neither terminates nor reports truncation, so a full buffer counts as failure: 4095
    // bytes pass, 4096 do not.
    if (length <= 0 || std::size_t(length) >= path.size()) {
        return {};
    }
    std::string folder(path.data(), std::size_t(length));
    // "/opt/x/bin/tool" gives "/opt/x/bin"; "/tool" gives an empty string, as failure does.
    return folder.substr(0, folder.rfind('/'));
}

std::unique_ptr<OnDemandLibrary> OpenProgramModule(const std::string &programFolder,
                                                   const char *installedFolder, const char *file) {
    // The slash makes dlopen open this very path without searching the library folders.
    const std::string installed = programFolder + "/" + installedFolder + "/" + file;
    auto module = std::make_unique<OnDemandLibrary>(installed.c_str());
    if (module->Usable()) {
        return module;
    }
    const std::string beside = programFolder + "/" + file;
    auto inBuildTree = std::make_unique<OnDemandLibrary>(beside.c_str());
    return inBuildTree->Usable() ? std::move(inBuildTree) : std::move(module);
}

}  // namespace tributello::platform
