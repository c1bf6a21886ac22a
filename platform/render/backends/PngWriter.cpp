#include "platform/render/backends/PngWriter.h"

#include <SDL2/SDL_image.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/services/LateLibraries.h"
#include "platform/services/Log.h"

namespace fb {
namespace {

// Writes all of `bytes` to `f` and closes it; false if any part of that failed (a full disk
// often shows only at the flush or the close).
bool writeAndClose(FILE* f, const std::vector<unsigned char>& bytes) {
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    if (ok && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) ok = false;  // devices may not sync
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

bool writePng(SDL_Surface* s, const std::string& path) {
    auto failed = [&](const std::string& why) {
        Log::warning("screenshot not saved: " + path + ": " + why);
        return false;
    };
    // Encoded in memory first, so a failure leaves no file behind. Room for an uncompressed image.
    std::vector<unsigned char> png(static_cast<size_t>(s->w) * s->h * 4 + static_cast<size_t>(s->h) + (1 << 20));
    const late::Image* img = late::image();
    if (!img) return failed("SDL2_image cannot be loaded");
    SDL_RWops* mem = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    if (!mem) return failed(SDL_GetError());
    const int rc = img->SavePNG_RW(s, mem, 0);
    const Sint64 size = SDL_RWtell(mem);
    SDL_RWclose(mem);
    if (rc != 0 || size <= 0) return failed(IMG_GetError());
    png.resize(static_cast<size_t>(size));

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        // A device or pipe is written in place: renaming over it would replace it.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return failed(std::strerror(errno));
        if (!writeAndClose(f, png)) return failed(std::strerror(errno));
    } else {
        // A temporary file beside the target, renamed over it once complete.
        const fs::path target(path);
        std::string name = ".";  // not "." + ...: GCC 12 warns of an overlap in that inlined concatenation
        name += target.filename().string();
        name += ".tmp-XXXXXX";
        std::string tmp = (target.parent_path() / name).string();
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) return failed(std::strerror(errno));
        FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return failed(std::strerror(err));
        }
        ::fchmod(fd, 0644);
        const bool written = writeAndClose(f, png);
        const int err = errno;
        if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
            const int why = written ? errno : err;
            ::unlink(tmp.c_str());
            return failed(std::strerror(why));
        }
    }
    Log::info("screenshot saved: " + path);
    return true;
}

}  // namespace fb
