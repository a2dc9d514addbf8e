#pragma once
// Short buzzes of the device where it has them (a phone's browser: navigator.vibrate); nothing on
// the desktop. Whether the player wants them is the game's setting, not known here.
namespace eng {

class Vibration {
  public:
    // One buzz of the given length (capped at a second); ignored where the device has none.
    static void Pulse(int milliseconds);
    // Buzzes asked for since the start, and the last one's length: what tests read.
    static int Count();
    static int LastMilliseconds();

  private:
    static inline int _count = 0;
    static inline int _last = 0;
};

} // namespace eng
