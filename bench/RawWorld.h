/*
 * Times bare physics without the game engine around it. rawMatchWorld places the bodies with
 * staticBox and piece, then measures only the stepping loop. Start positions and shots are fixed,
 * with no random numbers. The world is local and owns its bodies, so their pointers end with the
 * call.
 */
#pragma once
// A raw Box2D world with the match table's bodies, stepped as a match steps: the yardstick the
// whole-match benchmarks compare against.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <vector>

#include "scenes/TableLayout.h"

namespace bench {

inline double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kMatchSteps = 180 * 50;  // 180 s of 0.02 s physics steps

// c is the centre and size the full extent, while SetAsBox wants half extents. Box2D copies the
// shape into the fixture, so locals are enough.
inline void staticBox(b2World& w, glm::vec2 c, glm::vec2 size) {
    b2BodyDef def;
    def.position.Set(c.x, c.y);
    b2PolygonShape s;
    s.SetAsBox(size.x * 0.5f, size.y * 0.5f);
    b2FixtureDef fd;
    fd.shape = &s;
    fd.friction = fb::table::wallFriction;
    fd.restitution = fb::table::wallBounciness;
    w.CreateBody(&def)->CreateFixture(&fd);
}

inline b2Body* piece(b2World& w, glm::vec2 at, const fb::table::PieceSpec& spec, bool fixedRotation) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(at.x, at.y);
    def.linearDamping = spec.drag;
    def.angularDamping = spec.angularDrag;
    def.fixedRotation = fixedRotation;
    // Bullets are also swept against other moving bodies, so a fast piece does not jump through
    // another within one step.
    def.bullet = true;
    b2Body* b = w.CreateBody(&def);
    b2CircleShape c;
    c.m_radius = spec.radius;
    b2FixtureDef fd;
    fd.shape = &c;
    // Box2D derives mass from density times area, so dividing by the circle's area gives the body
    // spec.mass.
    fd.density = spec.mass / (3.14159265f * spec.radius * spec.radius);
    fd.friction = spec.friction;
    fd.restitution = spec.bounciness;
    fd.restitutionThreshold = 0.5f;
    b->CreateFixture(&fd);
    return b;
}

// The match table's walls, goal boxes and posts, ten discs and the ball; a shot at the ball every
// 4.5 s as in a match. Returns the milliseconds for `steps` steps.
inline double rawMatchWorld(int steps) {
    using namespace fb::table;
    b2World world(b2Vec2(0, 0));
    // outer runs from a table edge to the wall's centre line, which leaves the inner face wallGap
    // outside the edge.
    const float w = right - left, outer = wallGap + wallThickness * 0.5f;
    staticBox(world, {0, top + outer}, {w + 2 * (wallGap + wallThickness), wallThickness});
    staticBox(world, {0, bottom - outer}, {w + 2 * (wallGap + wallThickness), wallThickness});
    const float mouth = mouthHigh - mouthLow, midY = (mouthHigh + mouthLow) * 0.5f;
    for (int side : {-1, 1}) {
        const float line = side < 0 ? left : right, x = line + side * outer;
        // Heights of the wall parts above and below the goal mouth, each reaching the inner face
        // of the top or bottom wall.
        const float upper = top + wallGap - mouthHigh, lower = mouthLow - (bottom - wallGap);
        staticBox(world, {x, mouthHigh + upper * 0.5f}, {wallThickness, upper});
        staticBox(world, {x, mouthLow - lower * 0.5f}, {wallThickness, lower});
        staticBox(world, {line + side * (goalDepth + wallGap + wallThickness * 0.5f), midY},
                  {wallThickness, mouth + 2 * wallThickness});
        for (float y : {mouthLow - wallThickness * 0.5f, mouthHigh + wallThickness * 0.5f})
            staticBox(world, {line + side * (goalDepth + wallGap) * 0.5f, y}, {goalDepth + wallGap, wallThickness});
        for (float y : {mouthLow, mouthHigh}) {
            b2BodyDef def;
            def.position.Set(line, y);
            b2CircleShape c;
            c.m_radius = postRadius;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.restitution = postBounciness;
            world.CreateBody(&def)->CreateFixture(&fd);
        }
    }
    std::vector<b2Body*> discs;
    for (int i = 0; i < 10; ++i) {
        const float side = i < 5 ? -1.0f : 1.0f;
        // Each side forms a slanted line: i % 5 = 0 stands at x 3.0 and 5 below the centre, i % 5
        // = 4 at x 12.6 and 5 above.
        discs.push_back(piece(world, {side * (3.0f + 2.4f * (i % 5)), centreY + ((i % 5) - 2) * 2.5f}, disc, true));
    }
    b2Body* ball = piece(world, {0, centreY}, fb::table::ball, false);

    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
        // 225 steps of 0.02 s make 4.5 s. The first shot falls on step 0 and the discs take turns,
        // so kMatchSteps gives 40 shots, four per disc.
        if (s % 225 == 0) {
            b2Body* shooter = discs[(s / 225) % discs.size()];
            b2Vec2 d = ball->GetPosition() - shooter->GetPosition();
            d.Normalize();
            // The direction has unit length, so the impulse is 34 at whatever distance; true wakes
            // a sleeping disc, which would otherwise ignore it.
            shooter->ApplyLinearImpulseToCenter(34.0f * d, true);
        }
        world.Step(0.02f, 8, 3);
    }
    benchmark::DoNotOptimize(ball->GetPosition());
    return msSince(t0);
}

}  // namespace bench
