#include "platform/render/backends/GpuProbe.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/services/Log.h"

namespace fb {

// Mesa's CPU drivers report themselves in GL_RENDERER.
bool openGlRunsOnCpu(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (n.find(cpu) != std::string_view::npos) return true;
    return false;
}

// Hardware OpenGL on Linux goes through a DRM device (NVIDIA's driver through its own); without
// one it can only be Mesa on the CPU, so it is not worth loading (LLVM alone is ~70 MB and 30 threads).
bool mayHaveGpu() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0 || e.path().filename().string().rfind("card", 0) == 0)
            return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

SDL_Renderer* createWindowRenderer(SDL_Window* window, bool software, bool vsyncOn, bool skipCpuOpenGl) {
    SDL_Renderer* renderer = nullptr;
    const Uint32 vsync = vsyncOn ? SDL_RENDERER_PRESENTVSYNC : 0;
    const bool probe = !software && (!skipCpuOpenGl || mayHaveGpu());
    // Should the probe find Mesa's CPU driver, it is dropped: let it start no worker threads.
    const bool quietProbe = probe && skipCpuOpenGl && !std::getenv("LP_NUM_THREADS");
    if (quietProbe) setenv("LP_NUM_THREADS", "0", 1);
    if (probe) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (quietProbe) unsetenv("LP_NUM_THREADS");
        if (!renderer) {
            Log::warning(std::string("no accelerated renderer, using software: ") + SDL_GetError());
        } else if (skipCpuOpenGl && openGlRunsOnCpu(renderer)) {
            Log::info("the OpenGL driver draws on the CPU: using the software renderer");
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!renderer) {
        // Otherwise SDL presents the window surface through an OpenGL texture, which on
        // Mesa's CPU driver costs ~10 ms a frame; the plain X11/Wayland framebuffer is ~0.3 ms.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (!renderer) Log::error(std::string("cannot create a renderer: ") + SDL_GetError());
    return renderer;
}

}  // namespace fb
