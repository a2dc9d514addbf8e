#include "platform/share/DesktopShareSheet.h"

#include <SDL.h>

#include "platform/engine/Log.h"

namespace eng {

DesktopShareSheet::DesktopShareSheet(DesktopScreens& screens, bool useClipboard)
    : _screens(screens), _useClipboard(useClipboard) {}

void DesktopShareSheet::Share(const ShareRequest& request) {
    ++_count;
    _last = request;
    _clipboard = request.text;
    bool copied = !_useClipboard;
    if (_useClipboard && SDL_WasInit(SDL_INIT_VIDEO)) {
        copied = SDL_SetClipboardText(request.text.c_str()) == 0;
        if (!copied)
            Log::Warning(std::string("share: cannot copy the link to the clipboard: ") + SDL_GetError());
    }
    _screens.ShowToast(copied ? "Link copied to the clipboard" : "Could not copy the link");
}

} // namespace eng
