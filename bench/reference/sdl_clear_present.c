/* The yardstick the whole-program figures are taken against: the least an SDL2 program does to
 * show a window, on the software renderer as on a machine without a GPU. It opens a window
 * (1280x720 unless --window WxH), clears and presents it --frames N times (1 unless given) as
 * fast as it can, and exits. Like the game, it reports its first present on the descriptor that
 * FLICKBALL_PRESENT_FD names ("presented NS", NS the steady clock in nanoseconds). Linked
 * against SDL2 only, in C, so it maps what SDL itself needs and nothing more. */
#include <SDL2/SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void stampPresent(void) {
    const char* v = getenv("FLICKBALL_PRESENT_FD");
    if (!v) return;
    const int fd = atoi(v);
    if (fd < 3) return;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[64];
    const int n = snprintf(line, sizeof line, "presented %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    if (write(fd, line, (size_t)n) != n) { /* no figure, then */ }
    close(fd);
}

int main(int argc, char** argv) {
    int w = 1280, h = 720;
    long frames = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!strcmp(argv[i], "--window") && sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) ++i;
        else if (!strcmp(argv[i], "--frames")) frames = atol(argv[++i]);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "sdl_clear_present: %s\n", SDL_GetError());
        return 3;
    }
    /* The software renderer straight on the window system's framebuffer, as the game draws without
     * a GPU; else SDL would present its surface through OpenGL, on the CPU here (Mesa, ~100 MB). */
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
    if (!renderer) {
        fprintf(stderr, "sdl_clear_present: %s\n", SDL_GetError());
        return 3;
    }
    for (long f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        SDL_SetRenderDrawColor(renderer, 24, 32, 40, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (f == 0) stampPresent();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
