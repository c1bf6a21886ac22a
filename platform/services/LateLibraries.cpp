/*
 * Opens optional libraries at run time and hands out tables of their functions. Each getter fills
 * a static table through load() on its first call and keeps the result, null included, so a failed
 * load is not tried again in the same run.
 */
#include "platform/services/LateLibraries.h"

#include <dlfcn.h>

#include <initializer_list>

#include "platform/services/Log.h"

namespace fb::late {
namespace {

// Fills `table` (a struct of function pointers, in the order of `names`) from the first of
// `files` that opens; false when none does or a function is missing. The library stays loaded.
template <class Table>
bool load(Table& table, std::initializer_list<const char*> files, std::initializer_list<const char*> names) {
    // The table is filled as an array of pointers, so it may hold nothing but pointers.
    static_assert(sizeof(Table) % sizeof(void*) == 0);
    void* lib = nullptr;
    for (const char* f : files)
        if ((lib = dlopen(f, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) {
        Log::warning(std::string("cannot load ") + *files.begin() + ": " + dlerror());
        return false;
    }
    auto* slot = reinterpret_cast<void**>(&table);
    size_t i = 0;
    for (const char* n : names) {
        // Names and struct members are matched by position alone; a swapped pair would still load
        // and then call the wrong function.
        slot[i] = dlsym(lib, n);
        if (!slot[i++]) {
            Log::warning(std::string("cannot load ") + *files.begin() + ": " + n + " is missing");
            return false;
        }
    }
    // Catches a list shorter than the struct: nine names of 8 bytes fill the 72 bytes of Curl.
    return i * sizeof(void*) == sizeof(Table);
}

}  // namespace

const Curl* curl() {
    static const Curl* const api = [] () -> const Curl* {
        static Curl t{};
        if (!load(t, {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"},
                  {"curl_global_init", "curl_easy_init", "curl_easy_setopt", "curl_easy_perform", "curl_easy_getinfo",
                   "curl_easy_cleanup", "curl_easy_strerror", "curl_slist_append", "curl_slist_free_all"}))
            return nullptr;
        // Runs inside the one-time initialiser, so no caller gets the table before libcurl is set
        // up.
        t.global_init(CURL_GLOBAL_DEFAULT);
        return &t;
    }();
    return api;
}

const Image* image() {
    static const Image* const api = [] () -> const Image* {
        static Image t{};
        if (!load(t, {"libSDL2_image-2.0.so.0", "libSDL2_image.so"}, {"IMG_SavePNG_RW"})) return nullptr;
        return &t;
    }();
    return api;
}

// Only loads the functions; calling Init is left to the user of the table.
const Ttf* ttf() {
    static const Ttf* const api = [] () -> const Ttf* {
        static Ttf t{};
        if (!load(t, {"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so"},
                  {"TTF_Init", "TTF_Quit", "TTF_OpenFont", "TTF_CloseFont", "TTF_FontHeight", "TTF_RenderUTF8_Blended",
                   "TTF_SizeUTF8", "TTF_SetFontOutline", "TTF_SetFontSize"}))
            return nullptr;
        return &t;
    }();
    return api;
}

}  // namespace fb::late
