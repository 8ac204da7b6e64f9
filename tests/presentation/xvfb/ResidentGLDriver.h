#pragma once
// Mesa's software OpenGL driver (swrast_dri.so, loaded by GLX under Xvfb)
// keeps a few hundred bytes until exit and is unloaded before the leak check
// runs, so the report could not name it and no suppression could match it.
// Loaded once more here with RTLD_NODELETE, it stays mapped, the report
// names it, and tests/support/lsan.supp leaves it out. Call before the
// application object exists.

#include <dlfcn.h>

inline void keepGLDriverResident()
{
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return;
    }
}
