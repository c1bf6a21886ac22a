#pragma once
// What the program prints in its closing line besides the scene name: a scene that has
// something to report (a match: score, winner, statistics) sets it as key=value pairs.
#include <string>

namespace fb {

class RunReport {
public:
    static void set(std::string keyValues);
    static const std::string& get();
    static void clear();
};

}  // namespace fb
