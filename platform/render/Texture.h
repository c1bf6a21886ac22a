#pragma once
// An RGBA picture made by code (flags, markings, arrows). Backends upload it lazily
// and re-upload when its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Color.h"

namespace fb {

class Texture {
public:
    /// Creates a transparent texture of width x height pixels.
    static std::shared_ptr<Texture> create(int width, int height, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    /// Unique per texture for the life of the process.
    uint64_t id() const { return id_; }
    /// Bumped by every change, so backends know to upload again.
    uint32_t version() const { return version_; }

    /// Pixels as 0xAARRGGBB, row 0 at the top.
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    std::vector<uint32_t>& editPixels() { ++version_; return pixels_; }
    void setPixel(int x, int y, const Color& c);
    Color pixel(int x, int y) const;
    void fill(const Color& c);

private:
    Texture(int w, int h, std::string name);
    int width_, height_;
    std::string name_;
    uint64_t id_;
    uint32_t version_ = 1;
    std::vector<uint32_t> pixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace fb
