#pragma once
// What the feedback mail says about the machine: the engine, the user's language, the platform.
#include <string>

namespace fb {

/// The label and version of the engine underneath, e.g. "SDL" and "2.26.5".
std::string engineLabel();
std::string engineVersion();
/// English name of the user's preferred language ("English", "German", ...; "Unknown").
std::string deviceLanguageName();
/// "Linux", "Windows", "Android", ...
std::string platformName();

}  // namespace fb
