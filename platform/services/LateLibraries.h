#pragma once
// Libraries only some runs use, opened the first time they are needed rather than at start:
// libcurl (feedback mail, analytics upload), SDL2_image (PNG screenshots) and SDL2_ttf (text, so
// only runs that draw) bring about 60 more shared libraries between them, which a start-up would
// otherwise spend ~20 ms mapping and binding. Each getter returns null when its library (or a
// function of it) cannot be loaded; the caller then says so and goes on without it.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <curl/curl.h>

namespace fb::late {

/// Whether anything has called SDL yet (platform/services/LateSdl.cpp opens it at the first call).
bool sdlLoaded();

struct Curl {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};
/// libcurl, with curl_global_init done once.
const Curl* curl();

struct Image {
    decltype(&::IMG_SavePNG_RW) SavePNG_RW;
};
const Image* image();

struct Ttf {
    decltype(&::TTF_Init) Init;
    decltype(&::TTF_Quit) Quit;
    decltype(&::TTF_OpenFont) OpenFont;
    decltype(&::TTF_CloseFont) CloseFont;
    decltype(&::TTF_FontHeight) FontHeight;
    decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended;
    decltype(&::TTF_SizeUTF8) SizeUTF8;
    decltype(&::TTF_SetFontOutline) SetFontOutline;
    decltype(&::TTF_SetFontSize) SetFontSize;
};
const Ttf* ttf();

}  // namespace fb::late
