/*
 * Names the effect clips by table position, so the order here must match the order in which
 * soundClips is filled.
 */
#pragma once
// Index into SoundManager's clip table.
enum class Sounds {
    buttonClicked = 0,
    blockCollision = 1,
    blockCollisionLouder = 2,
    ballCollect = 3,
    powerUpCollect = 4,
    bombBlast = 5,
    gameOver = 6,
    backgroundMusic = 7,
};
constexpr int kSoundsCount = 8;
static_assert(kSoundsCount == int(Sounds::backgroundMusic) + 1, "kSoundsCount counts every Sounds entry");
