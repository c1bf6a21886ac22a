#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
    // Big buffers (pictures, sounds, their temporaries) get pages of their own that go back when
    // freed; glibc would otherwise raise this bar after the first such free and keep the memory.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
#ifdef M_ARENA_MAX
    // Pictures, labels and sounds are made on many short-lived workers; a heap of its own for
    // each kept what its thread freed (a megabyte or more over a session). Two are enough:
    // their big buffers are mapped pages of their own anyway.
    mallopt(M_ARENA_MAX, 2);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    fb::ParseResult parsed = fb::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "flickball: %s\n\n%s", parsed.error.c_str(), fb::usageText().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs((fb::usageText() + "\n" + fb::buildSettingsText()).c_str(), stdout);
        return 0;
    }
    return fb::runGame(parsed.options);
}
