#pragma once
// What the program prints in its closing line besides the scene name: a scene that has
// something to report (a match: score, winner, statistics) installs a provider of key=value
// pairs, asked when the line is printed.
#include <functional>
#include <string>

namespace fb {

class RunReport {
public:
    using Provider = std::function<std::string()>;
    /// `owner` identifies who installed it, so a later scene's clear does not remove another's.
    static void set(const void* owner, Provider provider);
    static void clear(const void* owner);
    /// The current report, or "" without a provider.
    static std::string get();
};

}  // namespace fb
