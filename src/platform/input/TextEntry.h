#pragma once
// Typed text for the pages that ask for a word (the sign-in page's name): while on, the window's
// text input (the phone's on-screen keyboard) goes here instead of to the game's keys, so typing a
// name never steers or pauses the game behind the page.
#include <string>

namespace eng {

class TextEntry {
  public:
    // `current`: the word the page starts from (what a phone's keyboard then edits).
    static void Begin(const std::string& current = "");
    // The page changed the word itself (a suggested name chosen).
    static void SetText(const std::string& current);
    static void End();
    static bool Active();
    // Where the word is shown, as fractions of the output (top-left origin): in a browser a tap there
    // brings up a phone's on-screen keyboard, which browsers raise only for a tap.
    static void SetArea(float left, float top, float right, float bottom);

    // Fed by the event pump (and tests): text typed, a backspace, Return.
    static void Type(const std::string& utf8);
    static void Backspace();
    static void Submit();

    // What came in since the last call: the text typed, the backspaces after it, and whether Return
    // was pressed. Backspaces typed before more text have already removed from the text given.
    struct Taken {
        std::string text;
        int backspaces = 0;
        bool submitted = false;
    };
    static Taken Take();
};

// Removes the last UTF-8 character of text, if any.
void PopUtf8(std::string& text);
// The number of UTF-8 characters in text.
size_t Utf8Length(const std::string& text);

} // namespace eng
