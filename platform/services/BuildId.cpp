/*
 * Builds one line of text that tells builds apart by build id, compiler, processor and Box2D
 * version.
 */
#include "platform/services/BuildId.h"

#include <box2d/b2_common.h>

#ifndef FLICKBALL_BUILD_ID
#define FLICKBALL_BUILD_ID FLICKBALL_VERSION
#endif

namespace fb {
namespace {

// Clang is tested first because it defines __GNUC__ as well and would otherwise pass for gcc.
std::string compiler() {
#if defined(__clang__)
    return "clang-" + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
           std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "gcc-" + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "cc";
#endif
}

const char* processor() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__i386__)
    return "i386";
#else
    return "cpu";
#endif
}

std::string make() {
    std::string id = std::string(FLICKBALL_BUILD_ID) + " " + compiler() + " " + processor() + " box2d-" +
                     std::to_string(b2_version.major) + "." + std::to_string(b2_version.minor) + "." +
                     std::to_string(b2_version.revision);
    // Cutting takes from the end, so a long build id costs the Box2D version first.
    if (id.size() > 64) id.resize(64);  // what a HELLO carries
    return id;
}

}  // namespace

const std::string& buildId() {
    // Made once, on the first call; later calls return the same string.
    static const std::string id = make();
    return id;
}

}  // namespace fb
