#pragma once
// The moments a player feels as well as hears, as short buzzes of the phone while the Vibration
// setting is on.
enum class Buzz {
    blockPaid, // a block paid off by the snake
    bomb,      // a bomb's blast
    gameOver,
};

void PlayBuzz(Buzz which);
