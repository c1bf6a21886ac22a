#pragma once
// Box2D 2.4's b2World::Step and b2Island::Solve read the clock (b2Timer, gettimeofday) several
// times a step to fill a b2Profile that the game never reads: a fifth to a third of a headless
// match and more than half of a HARD decision. The shared library calls its timer through its own PLT, so
// the definitions of b2Timer's three members in QuietTimers.cpp, exported from the executable,
// take the place of Box2D's for the whole process. They read no clock on a thread that holds a
// QuietTimers and hand every other call on to Box2D's own timer, so a b2World that is not the
// game's (the benchmarks' raw yardstick) keeps its profile.
//
// PhysicsWorld::step and SimWorld::step hold one around b2World::Step; their profile stays zero,
// which tests/platform/PhysicsTest.cpp checks, so a Box2D that stops calling its timer through
// the PLT (a static or newer build) fails there instead of quietly costing the time again.

namespace fb {

/// While one lives, Box2D's profile timers on this thread read no clock and report 0 ms.
/// Scopes nest. Out of line on purpose: using it links QuietTimers.cpp, and with it the timers.
class QuietTimers {
public:
    QuietTimers();
    ~QuietTimers();
    QuietTimers(const QuietTimers&) = delete;
    QuietTimers& operator=(const QuietTimers&) = delete;

    /// True while the calling thread holds one.
    static bool active();
};

}  // namespace fb
