#pragma once
// The native share sheet: a request carries a subject, a text, a title and a target app; Share
// opens the sheet with it.
#include <string>

namespace eng {

struct ShareRequest {
    std::string subject;
    std::string text;
    std::string title;
    std::string targetPackage; // the app the share is addressed to; empty: the player chooses
    std::string targetClass;   // an activity of that app; empty: its default
};

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    // Opens the sheet with the request as it is now.
    virtual void Share(const ShareRequest& request) = 0;

    // The device's share sheet, or null when it has none.
    static ShareSheet* Current();
    static void SetCurrent(ShareSheet* sheet);
};

} // namespace eng
