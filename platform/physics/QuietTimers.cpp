#include "platform/physics/QuietTimers.h"

#include <box2d/b2_timer.h>
#include <dlfcn.h>

#include <cstring>

namespace fb {
namespace {

thread_local int quietDepth = 0;

// Box2D's own members, found past this executable in the lookup order: the next definition of
// each symbol is the library's. Itanium ABI: a member function takes `this` as its first argument.
struct BoxTimer {
    void (*construct)(b2Timer*) = nullptr;
    void (*reset)(b2Timer*) = nullptr;
    float (*milliseconds)(const b2Timer*) = nullptr;
};

const BoxTimer& boxTimer() {
    static const BoxTimer t = [] {
        BoxTimer b;
        b.construct = reinterpret_cast<void (*)(b2Timer*)>(dlsym(RTLD_NEXT, "_ZN7b2TimerC1Ev"));
        b.reset = reinterpret_cast<void (*)(b2Timer*)>(dlsym(RTLD_NEXT, "_ZN7b2Timer5ResetEv"));
        b.milliseconds = reinterpret_cast<float (*)(const b2Timer*)>(dlsym(RTLD_NEXT, "_ZNK7b2Timer15GetMillisecondsEv"));
        return b;
    }();
    return t;
}

}  // namespace

QuietTimers::QuietTimers() { ++quietDepth; }
QuietTimers::~QuietTimers() { --quietDepth; }
bool QuietTimers::active() { return quietDepth > 0; }

}  // namespace fb

// The members b2_timer.h declares. A quiet timer holds zeros, so one read outside the scope
// that made it gives a large figure, never undefined memory.
b2Timer::b2Timer() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    if (fb::quietDepth == 0)
        if (const auto* box = &fb::boxTimer(); box->construct) box->construct(this);
}

void b2Timer::Reset() {
    if (fb::quietDepth == 0)
        if (const auto* box = &fb::boxTimer(); box->reset) box->reset(this);
}

float b2Timer::GetMilliseconds() const {
    if (fb::quietDepth == 0)
        if (const auto* box = &fb::boxTimer(); box->milliseconds) return box->milliseconds(this);
    return 0.0f;
}
