#include "snake/Snake.h"

Snake* Snake::instance = nullptr;
