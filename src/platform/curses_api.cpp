// Loads ncursesw and binds the adapter's calls.
#include "platform/curses_api.h"

#include <dlfcn.h>

namespace merk {

// Binds a table of library calls once per run and returns that same static table afterwards,
// whatever library name a later call passes. A failed attempt leaves the loaded flag unset, so the
// next call tries again.
const TCursesApi* LoadCurses(const char* library, std::string& problem) {
    static TCursesApi gApi;
    static bool gLoaded = false;
    if (gLoaded) return &gApi;
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        problem = std::string("the terminal library cannot be loaded (") +
                  (why != nullptr ? why : library) + ")";
        return nullptr;
    }
    // Bound into a local copy, so a library that lacks a name leaves gApi untouched; missing keeps
    // the first absent name.
    TCursesApi api;
    std::string missing;
#define MERK_CURSES_BIND(member, name)                                                             \
    api.member = reinterpret_cast<decltype(api.member)>(dlsym(handle, #name));                     \
    if (api.member == nullptr && missing.empty()) missing = #name;
    MERK_CURSES_NAMES(MERK_CURSES_BIND)
#undef MERK_CURSES_BIND
    if (!missing.empty()) {
        problem = std::string("the terminal library ") + library + " has no " + missing;
        dlclose(handle);
        return nullptr;
    }
    gApi = api;
    gLoaded = true;
    return &gApi;
}

} // namespace merk
