#include "snake/SnakeManager.h"

SnakeManager* SnakeManager::instance = nullptr;
