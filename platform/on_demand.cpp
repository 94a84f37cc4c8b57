// SPDX-License-Identifier: EUPL-1.2
#include "on_demand.h"

#include <dlfcn.h>

namespace tributello::platform {
namespace {

std::string LoaderError(const char *fallback) {
    const char *said = dlerror();
    return said != nullptr ? said : fallback;
}

}  // namespace

OnDemandLibrary::OnDemandLibrary(const char *soname) {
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
    dlerror();
    void *found = dlsym(handle_, name);
    if (found == nullptr && error_.empty()) {
        error_ = LoaderError(name);
    }
    return found;
}

}  // namespace tributello::platform
