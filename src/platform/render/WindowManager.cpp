/*
 * Asks the X server whether a window manager has announced itself on the root window, through Xlib
 * functions looked up at run time. Failing to reach the window's X11 data, the library or its
 * functions gives false, as does a build without X11.
 */
#include "platform/render/WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace eng {

bool WindowManager::Missing(void* sdlWindow) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller was compiled with; unset, the
    // query fails.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // SDL has Xlib loaded already; it is asked for it rather than linked a second time.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    // With RTLD_NOLOAD, null means the library is not in the process under that name.
    if (!xlib) return false;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                      unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto property = reinterpret_cast<GetWindowProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool missing = false;
    if (intern && property && release) {
        Display* display = info.info.x11.display;
        // An EWMH window manager keeps this property on the root window, naming a window of its own.
        const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &items, &after, &data);
        // An absent property is still a Success, with no items; a failed request therefore does
        // not count as missing.
        missing = status == Success && items == 0;
        if (data) release(data);
    }
    // Even a RTLD_NOLOAD open takes a reference, given back here.
    dlclose(xlib);
    return missing;
#else
    (void)sdlWindow;
    return false;
#endif
}

} // namespace eng
