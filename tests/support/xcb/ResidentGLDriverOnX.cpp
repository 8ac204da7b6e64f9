// Compiled into every test that runs on a real X server. The web engine's
// library, which the window's screens link, asks the application for shared
// OpenGL contexts, so such a test loads Mesa's software driver
// (swrast_dri.so) under Xvfb. The driver keeps a few hundred bytes until
// exit and is unloaded before the leak check runs, where no suppression
// could name it; loaded once more with RTLD_NODELETE it stays mapped, and
// tests/support/lsan.supp leaves it out.

#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool glDriverResident = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return true;
    }
    return false;
}();

} // namespace
