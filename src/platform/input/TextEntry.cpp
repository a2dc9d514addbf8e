/*
 * Gathers typed text, backspaces and Return into one pending record, which Take hands over and
 * empties. Type, Backspace and Submit do nothing unless Begin has switched entry on, and Begin and
 * End both discard whatever is still pending. In a browser build the calls are also passed on to
 * the page's text field.
 */
#include "platform/input/TextEntry.h"

#include <SDL.h>

#include "platform/input/TextEntryWeb.h"

namespace eng {
namespace {
struct State {
    bool active = false;
    TextEntry::Taken pending;
};
State& S() {
    static State s;
    return s;
}
} // namespace

// Continuation bytes have the form 10xxxxxx, so for C3 A9 it drops A9, then C3, and stops.
void PopUtf8(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) return; // the first byte of the character
    }
}

size_t Utf8Length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void TextEntry::Begin([[maybe_unused]] const std::string& current) {
    S().active = true;
    S().pending = {};
    // A headless engine does not start SDL's video, hence the check.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
    webtext::Begin(current);
#endif
}

void TextEntry::SetText([[maybe_unused]] const std::string& current) {
#ifdef __EMSCRIPTEN__
    if (S().active) webtext::SetText(current);
#endif
}

void TextEntry::End() {
    S().active = false;
    S().pending = {};
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
    webtext::End();
#endif
}

bool TextEntry::Active() { return S().active; }

void TextEntry::SetArea([[maybe_unused]] float left, [[maybe_unused]] float top, [[maybe_unused]] float right,
                        [[maybe_unused]] float bottom) {
#ifdef __EMSCRIPTEN__
    if (S().active) webtext::SetArea(left, top, right, bottom);
#endif
}

void TextEntry::Type(const std::string& utf8) {
    if (S().active) S().pending.text += utf8;
}

void TextEntry::Backspace() {
    if (!S().active) return;
    Taken& p = S().pending;
    // Pending text is eaten first: "ab" and three backspaces leave no text and a count of one.
    if (!p.text.empty())
        PopUtf8(p.text);
    else
        ++p.backspaces;
}

void TextEntry::Submit() {
    if (S().active) S().pending.submitted = true;
}

TextEntry::Taken TextEntry::Take() {
#ifdef __EMSCRIPTEN__
    // Must come before the copy below, or the field's input would wait for the next call.
    if (S().active) webtext::Drain(S().pending.text, S().pending.backspaces, S().pending.submitted);
#endif
    Taken t = S().pending;
    S().pending = {};
    return t;
}

} // namespace eng
