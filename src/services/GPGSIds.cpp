/*
 * Holds a starting leaderboard id that can be overwritten at run time.
 */
#include "services/GPGSIds.h"

std::string GPGSIds::leaderboard_high_score__quillaby = "CgkIquillabyEAIQAQ";
