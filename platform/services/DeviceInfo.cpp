/*
 * Answers questions about the engine and the machine by asking SDL at each call; nothing is
 * cached.
 */
#include "platform/services/DeviceInfo.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace fb {

std::string engineLabel() { return "SDL"; }

std::string engineVersion() {
    SDL_version v;
    // Reports the SDL library in use at run time, which may be newer than the headers the program
    // was built with.
    SDL_GetVersion(&v);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

std::string deviceLanguageName() {
    static const struct {
        const char* code;
        const char* name;
    } names[] = {{"en", "English"},  {"de", "German"},   {"fr", "French"},    {"es", "Spanish"},  {"it", "Italian"},
                 {"pt", "Portuguese"}, {"nl", "Dutch"},  {"pl", "Polish"},    {"ru", "Russian"},  {"uk", "Ukrainian"},
                 {"tr", "Turkish"},  {"ar", "Arabic"},   {"zh", "Chinese"},   {"ja", "Japanese"}, {"ko", "Korean"},
                 {"sv", "Swedish"},  {"da", "Danish"},   {"fi", "Finnish"},   {"no", "Norwegian"}, {"nb", "Norwegian"},
                 {"cs", "Czech"},    {"el", "Greek"},    {"hu", "Hungarian"}, {"ro", "Romanian"}, {"he", "Hebrew"},
                 {"hi", "Hindi"},    {"id", "Indonesian"}, {"th", "Thai"},    {"vi", "Vietnamese"}};
    // Stays so when SDL gives no locale or the code is not in the table. Only the first, most
    // preferred locale counts, and its country is ignored: "en" with "GB" is "English".
    std::string found = "Unknown";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language)
            for (const auto& n : names)
                if (std::strcmp(locales[0].language, n.code) == 0) found = n.name;
        // The list belongs to the caller and is a single block, so one SDL_free releases it.
        SDL_free(locales);
    }
    return found;
}

std::string platformName() { return SDL_GetPlatform(); }

}  // namespace fb
