#pragma once
// TextEntry's side in the browser page (TextEntryWeb.cpp): a hidden text field that brings up a
// phone's on-screen keyboard and takes a desktop browser's typing.
#include <string>

namespace eng::webtext {

void Begin(const std::string& current);
void SetText(const std::string& current);
void End();
// The word's place on the canvas, fractions of its size from the top-left.
void SetArea(float left, float top, float right, float bottom);
// Adds what was typed since the last call: the text, backspaces, and Return.
void Drain(std::string& text, int& backspaces, bool& submitted);

} // namespace eng::webtext
