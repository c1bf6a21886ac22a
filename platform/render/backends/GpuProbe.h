#pragma once
// Which renderer a window gets: an accelerated one only where a GPU draws it. Mesa's OpenGL on
// the CPU (llvmpipe) costs ~15 ms a frame where SDL's software renderer with our rasterizer
// costs ~1 ms, so it counts as no GPU.
#include <SDL2/SDL.h>

namespace fb {

/// False when there is no device an OpenGL driver could draw on (Linux: no DRM node, no NVIDIA
/// device): OpenGL could then only be Mesa on the CPU, which is not worth loading.
bool mayHaveGpu();

/// True when `renderer` is OpenGL on a driver that draws on the CPU (Mesa's llvmpipe, softpipe).
bool openGlRunsOnCpu(SDL_Renderer* renderer);

/// A renderer for `window`: an accelerated one unless `software` is asked for, none can be made,
/// or (with `skipCpuOpenGl`) its OpenGL draws on the CPU; otherwise SDL's software renderer,
/// presenting straight to the window system. Null, with a log line, when neither can be made.
SDL_Renderer* createWindowRenderer(SDL_Window* window, bool software, bool vsync, bool skipCpuOpenGl);

}  // namespace fb
