#pragma once
// A shopper for unattended sessions (--buy-skins): before each run it buys the cheapest skin the
// saved balance covers, through the shop's own Buy, and keeps account of what it spent, so a soak of
// several copies on one data folder can check that no purchase or earning was lost.
#include <string>
#include <vector>

namespace eng {
class Scene;
}

struct ShopVisits {
    long long spent = 0;
    std::vector<int> bought; // skin numbers, in order of purchase

    // Buys at most one skin; true when it did.
    bool Visit(eng::Scene& scene);
    // ,"spent":N,"bought":[a,b] for the session's closing JSON line.
    std::string JsonFields() const;
};
