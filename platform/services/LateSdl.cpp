// SDL2 itself, opened at the first SDL call rather than at start: its library brings about 45
// more (sound servers, X11, Wayland, D-Bus, codecs) that a headless run never uses and would
// spend ~9 ms mapping and binding. The program is not linked against SDL2; each SDL function it
// calls is defined here, once, and goes to the real one. A call not listed here fails to link.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/services/LateLibraries.h"

namespace fb::late {
namespace {

// Goes from false to true once, when the library has been opened, and is never set back. It is
// atomic because one thread may ask while another is making the first SDL call.
std::atomic<bool> g_sdlLoaded{false};

// Gives the handle of the SDL library, opening it on the first call; later calls get the same
// handle. The result is never null, since a failed load ends the program. The library is never
// closed, which the wrappers below rely on: each keeps the address of its function for the rest of
// the run.
void* sdlLibrary() {
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait until it is done. Two threads making their first SDL calls at the same moment
    // therefore share one load.
    static void* const lib = [] {
        // The versioned name is tried first, and the plain one only when that fails. RTLD_NOW
        // binds everything at once, so an unresolved function shows up here and not in the middle
        // of a game. RTLD_LOCAL keeps SDL's names out of the global lookup, so they are reached
        // only through this handle.
        void* l = nullptr;
        for (const char* f : {"libSDL2-2.0.so.0", "libSDL2.so"})
            if ((l = dlopen(f, RTLD_NOW | RTLD_LOCAL))) break;
        // l is null here only when both names failed. The message goes straight to stderr rather
        // than through Log, which may be switched off for the run.
        if (!l) {
            // Nothing can be drawn or heard without it, and the caller has no way to go on.
            std::fprintf(stderr, "flickball: cannot load SDL2 (libSDL2-2.0.so.0): %s\n", dlerror());
            // exit() would run static destructors and exit handlers. One of them could call an SDL
            // wrapper and come back into this static while it is still being initialised. abort()
            // skips them all.
            std::abort();
        }
        // Set only after a successful open, so sdlLoaded() never reports a library that failed to
        // load.
        g_sdlLoaded = true;
        return l;
    }();
    return lib;
}

// Turns a function name into its address in the real library, or ends the program; callers need no
// null check. On the first SDL_Init, for example, the wrapper asks for "SDL_Init", sdlLibrary()
// opens the library, and the address found is stored in the wrapper's own static. The second
// SDL_Init goes straight to that address and does not come here.
void* sdlFunction(const char* name) {
    // The search must go through the library's handle. The program defines functions of the same
    // names itself, so a search of the whole process could find the wrapper, which would then call
    // itself without end.
    void* f = dlsym(sdlLibrary(), name);
    // Each function is looked up at its own first call, not when the library opens. An installed
    // SDL that is too old therefore runs until the first call it lacks: SDL_RenderGeometry, which
    // came with 2.0.18, stops the program only when something is drawn with it.
    if (!f) {
        std::fprintf(stderr, "flickball: the SDL2 library installed has no %s (SDL 2.0.18 or later is needed)\n",
                     name);
        // There is no failure value to return that would suit all wrappers: some return nothing,
        // others a count, a pointer or an id.
        std::abort();
    }
    // Untyped here; the macro casts it to the type SDL's header declares for the same name, so
    // name and signature cannot drift apart.
    return f;
}

}  // namespace

// Reads the flag and nothing else, so asking does not open the library. Asking through SDL_WasInit
// would, because that call is itself one of the wrappers below.
bool sdlLoaded() { return g_sdlLoaded; }

}  // namespace fb::late

// Each looks its function up once, at its first call.
#define FB_SDL(ret, name, params, args)                                                                       \
    ret SDLCALL name params {                                                                                 \
        static const auto real = reinterpret_cast<decltype(&::name)>(fb::late::sdlFunction(#name));         \
        return real args;                                                                                     \
    }

extern "C" {
// Start, hints, errors, clocks.
FB_SDL(int, SDL_Init, (Uint32 flags), (flags))
FB_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
FB_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
FB_SDL(Uint32, SDL_WasInit, (Uint32 flags), (flags))
FB_SDL(void, SDL_Quit, (void), ())
FB_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
FB_SDL(const char*, SDL_GetError, (void), ())
FB_SDL(Uint64, SDL_GetPerformanceCounter, (void), ())
FB_SDL(Uint64, SDL_GetPerformanceFrequency, (void), ())
FB_SDL(void, SDL_free, (void* mem), (mem))
// What the machine is.
FB_SDL(const char*, SDL_GetPlatform, (void), ())
FB_SDL(void, SDL_GetVersion, (SDL_version * ver), (ver))
FB_SDL(SDL_Locale*, SDL_GetPreferredLocales, (void), ())
FB_SDL(int, SDL_OpenURL, (const char* url), (url))
FB_SDL(int, SDL_SetClipboardText, (const char* text), (text))
FB_SDL(const char*, SDL_GetCurrentVideoDriver, (void), ())
FB_SDL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
// Windows and events.
FB_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
       (title, x, y, w, h, flags))
FB_SDL(void, SDL_DestroyWindow, (SDL_Window * window), (window))
FB_SDL(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
FB_SDL(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
FB_SDL(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
FB_SDL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
FB_SDL(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int numrects),
       (window, rects, numrects))
FB_SDL(int, SDL_PollEvent, (SDL_Event * event), (event))
FB_SDL(void, SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
FB_SDL(void, SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
FB_SDL(void, SDL_StartTextInput, (void), ())
FB_SDL(void, SDL_StopTextInput, (void), ())
FB_SDL(SDL_bool, SDL_IsTextInputActive, (void), ())
// Surfaces and memory streams.
FB_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),
       (flags, width, height, depth, format))
FB_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
       (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
       (pixels, width, height, depth, pitch, format))
FB_SDL(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),
       (src, pixel_format, flags))
FB_SDL(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
FB_SDL(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
FB_SDL(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
FB_SDL(SDL_RWops*, SDL_RWFromMem, (void* mem, int size), (mem, size))
FB_SDL(int, SDL_RWclose, (SDL_RWops * context), (context))
FB_SDL(Sint64, SDL_RWtell, (SDL_RWops * context), (context))
// Renderers and textures.
FB_SDL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
FB_SDL(SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface * surface), (surface))
FB_SDL(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
FB_SDL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info))
FB_SDL(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))
FB_SDL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
       (renderer, format, access, w, h))
FB_SDL(SDL_Texture*, SDL_CreateTextureFromSurface, (SDL_Renderer * renderer, SDL_Surface* surface),
       (renderer, surface))
FB_SDL(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
FB_SDL(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
       (texture, rect, pixels, pitch))
FB_SDL(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
FB_SDL(int, SDL_SoftStretchLinear, (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, const SDL_Rect* dstrect),
       (src, srcrect, dst, dstrect))
FB_SDL(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
       (texture, rect, pixels, pitch))
FB_SDL(int, SDL_SetTextureAlphaMod, (SDL_Texture * texture, Uint8 alpha), (texture, alpha))
FB_SDL(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode))
FB_SDL(int, SDL_SetTextureColorMod, (SDL_Texture * texture, Uint8 r, Uint8 g, Uint8 b), (texture, r, g, b))
FB_SDL(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode), (texture, scaleMode))
FB_SDL(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode blendMode), (renderer, blendMode))
FB_SDL(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
       (renderer, r, g, b, a))
FB_SDL(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect))
FB_SDL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
FB_SDL(int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect))
FB_SDL(int, SDL_RenderCopyF,
       (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_FRect* dstrect),
       (renderer, texture, srcrect, dstrect))
FB_SDL(int, SDL_RenderCopyExF,
       (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_FRect* dstrect,
        const double angle, const SDL_FPoint* center, const SDL_RendererFlip flip),
       (renderer, texture, srcrect, dstrect, angle, center, flip))
FB_SDL(int, SDL_RenderGeometry,
       (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int num_vertices,
        const int* indices, int num_indices),
       (renderer, texture, vertices, num_vertices, indices, num_indices))
FB_SDL(int, SDL_RenderReadPixels,
       (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
       (renderer, rect, format, pixels, pitch))
FB_SDL(int, SDL_RenderFlush, (SDL_Renderer * renderer), (renderer))
FB_SDL(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
// The sound device.
FB_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
       (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes),
       (device, iscapture, desired, obtained, allowed_changes))
FB_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
FB_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
FB_SDL(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
FB_SDL(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))
FB_SDL(void, SDL_MixAudioFormat, (Uint8 * dst, const Uint8* src, SDL_AudioFormat format, Uint32 len, int volume),
       (dst, src, format, len, volume))
// Sound conversion.
FB_SDL(int, SDL_BuildAudioCVT,
       (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate, SDL_AudioFormat dst_format,
        Uint8 dst_channels, int dst_rate),
       (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
FB_SDL(int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))
}
