#pragma once
// The desktop's share sheet: there is no app to hand a share to, so the request's text (the store
// link) goes to the clipboard and a short confirmation says so. In a browser the page's own share
// sheet opens where there is one (phones), and the clipboard is the fallback. The request is kept whole
// (subject, title and target too) as the last one shared.
#include <string>

#include "platform/services/DesktopScreens.h"
#include "platform/share/ShareSheet.h"

namespace eng {

class DesktopShareSheet : public ShareSheet {
  public:
    // useClipboard false (headless runs): the text is kept here only.
    DesktopShareSheet(DesktopScreens& screens, bool useClipboard);

    void Share(const ShareRequest& request) override;

    int ShareCount() const { return _count; }
    const ShareRequest& LastShared() const { return _last; }
    // What the clipboard was given last (also headless).
    const std::string& Clipboard() const { return _clipboard; }

  private:
    DesktopScreens& _screens;
    bool _useClipboard;
    int _count = 0;
    ShareRequest _last;
    std::string _clipboard;
};

} // namespace eng
