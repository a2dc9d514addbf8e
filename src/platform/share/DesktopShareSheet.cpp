#include "platform/share/DesktopShareSheet.h"

#include <SDL.h>

#include "platform/engine/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's share sheet where it has one (phones), else its clipboard. Both need the tap that
// led here, which the browser still counts as recent during the frame that handles it.
// 1: the sheet was opened; 2: the text went to the clipboard; 0: neither is offered.
EM_JS(int, qb_share, (const char* title, const char* text), {
    var data = {title : UTF8ToString(title), text : UTF8ToString(text)};
    if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        navigator.share(data).catch(function(e){/* the player closed the sheet */});
        return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(data.text).catch(
            function(e) { console.warn("quillaby: the clipboard refused the link: " + e); });
        return 2;
    }
    return 0;
});
#endif

namespace eng {

DesktopShareSheet::DesktopShareSheet(DesktopScreens& screens, bool useClipboard)
    : _screens(screens), _useClipboard(useClipboard) {}

void DesktopShareSheet::Share(const ShareRequest& request) {
    ++_count;
    _last = request;
    _clipboard = request.text;
    bool copied = !_useClipboard;
#ifdef __EMSCRIPTEN__
    if (_useClipboard) {
        const int how = qb_share(request.title.c_str(), request.text.c_str());
        if (how == 1) return; // the sheet itself is the confirmation
        copied = how == 2;
    }
#else
    if (_useClipboard && SDL_WasInit(SDL_INIT_VIDEO)) {
        copied = SDL_SetClipboardText(request.text.c_str()) == 0;
        if (!copied)
            Log::Warning(std::string("share: cannot copy the link to the clipboard: ") + SDL_GetError());
    }
#endif
    _screens.ShowToast(copied ? "Link copied to the clipboard" : "Could not copy the link");
}

} // namespace eng
