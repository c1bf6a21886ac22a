/*
 * Runs the pulsing and spinning effects frame by frame in a harness and checks the transforms they
 * leave behind. A typical test builds a bare object, adds one effect, steps the harness and reads
 * the scale or angle back. The pulse tests first record a series of scales and then search it for
 * the two end sizes by exact comparison, so they depend on a pulse landing on those sizes and not
 * merely near them. Expected values are worked out from the frame length, 1/60 second unless a
 * test asks for finer frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pieces/BallRotate.h"
#include "pieces/HeartBeatAnimationEffect.h"
#include "pieces/Rotator.h"
#include "pieces/ScaleAnimator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/harness/Harness.h"
#include "platform/ui/Image.h"

namespace fb::test {
namespace {

// One frame's local scale.
struct Sample {
    float x, y, z;
};

// Where the x scale changes direction or stops, frame by frame.
struct Phases {
    int growFrames = 0;    // frames of the first swell
    int shrinkFrames = 0;  // frames of the first settle
};

class Effects : public ::testing::Test {
protected:
    // The scale is set before the caller adds an effect, because a pulse takes its rest size from
    // the object: a thing built at 2 gives startScaleX 2.
    static GameObject& thing(glm::vec3 scale) {
        auto& o = GameObject::create("thing");
        o.transform().setLocalScale(scale);
        return o;
    }
    // Steps before it samples, so entry 0 is the scale after the first frame and not the scale the
    // object was built with.
    static std::vector<Sample> record(Harness& h, GameObject& o, int frames) {
        std::vector<Sample> out;
        for (int i = 0; i < frames; ++i) {
            h.step();
            const glm::vec3 s = o.transform().localScale();
            out.push_back({s.x, s.y, s.z});
        }
        return out;
    }
    // Walks the series once: skip the frames at rest, count up to the peak, then count down to
    // rest. For x scales 1, 1.1, 1.2, 1.1, 1 with rest 1 and peak 1.2 it gives 2 frames each way,
    // as the landing frame belongs to its phase. Both sizes are matched exactly. A series that
    // ends early still returns counts, so the recording must be long enough to hold a whole pulse.
    static Phases phasesOf(const std::vector<Sample>& s, float rest, float peak) {
        Phases p;
        size_t i = 0;
        while (i < s.size() && s[i].x == rest) ++i;
        while (i < s.size() && s[i].x != peak) ++i, ++p.growFrames;
        ++p.growFrames;  // the frame that lands on the peak
        ++i;
        while (i < s.size() && s[i].x != rest) ++i, ++p.shrinkFrames;
        ++p.shrinkFrames;
        return p;
    }
};

TEST_F(Effects, PulsesLandExactlyOnTheSwollenAndTheRestSizeAndRepeat) {
    for (bool heart : {false, true}) {
        Harness h;
        GameObject& o = thing({2.0f, 2.0f, 3.0f});
        // Both effects are held through their shared base, so one set of checks serves the two of
        // them.
        Pulse* pulse = heart ? static_cast<Pulse*>(&o.addComponent<HeartBeatAnimationEffect>())
                             : static_cast<Pulse*>(&o.addComponent<ScaleAnimator>());
        const std::vector<Sample> s = record(h, o, 60 * 4);
        EXPECT_EQ(pulse->startScaleX, 2.0f);
        EXPECT_FLOAT_EQ(pulse->endScaleX, 2.4f);
        EXPECT_FLOAT_EQ(pulse->endScaleY, 2.4f);

        int peaks = 0, rests = 0;
        // Makes peaks and rests alternate: a peak counts only after a rest and a rest only after a
        // peak. Several frames held at one size therefore count once.
        bool rising = true;
        for (size_t i = 1; i < s.size(); ++i) {
            ASSERT_EQ(s[i].z, 3.0f);
            ASSERT_EQ(s[i].x, s[i].y);
            ASSERT_GE(s[i].x, 2.0f);
            ASSERT_LE(s[i].x, pulse->endScaleX);
            if (rising && s[i].x == pulse->endScaleX) ++peaks, rising = false;
            if (!rising && s[i].x == 2.0f) ++rests, rising = true;
            // Smooth: no frame jumps more than a fifth of the way.
            ASSERT_LE(std::abs(s[i].x - s[i - 1].x), 0.2f * 0.4f) << "frame " << i;
        }
        EXPECT_GE(peaks, 2) << (heart ? "heartbeat" : "scale animator");
        EXPECT_GE(rests, 2) << (heart ? "heartbeat" : "scale animator");
    }
}

TEST_F(Effects, PhaseLengthsFollowTheRates) {
    // At 600 frames a second a phase of rate r lasts about 600 / r frames.
    auto fine = [] {
        // Short frames keep the rounding of a phase to whole frames small beside its length, which
        // is what lets the tolerances be one or two frames.
        HarnessOptions o;
        o.frameSeconds = 1.0 / 600.0;
        return o;
    };
    {
        Harness h(fine());
        GameObject& o = thing({1, 1, 1});
        o.addComponent<ScaleAnimator>();
        // Each phase takes about 600 / 1.5 = 400 frames, so 2000 frames hold the first swell and
        // settle with room to spare.
        const Phases p = phasesOf(record(h, o, 2000), 1.0f, 1.2f);
        EXPECT_NEAR(p.growFrames, 600 / 1.5, 2);
        EXPECT_NEAR(p.shrinkFrames, 600 / 1.5, 2);
    }
    std::vector<Phases> beats;
    for (float speed : {1.0f, 2.0f}) {
        Harness h(fine());
        GameObject& o = thing({1, 1, 1});
        o.addComponent<HeartBeatAnimationEffect>().animSpeed = speed;
        beats.push_back(phasesOf(record(h, o, 1000), 1.0f, 1.2f));
    }
    // At speed 1 the swell takes about 109 frames and the settle 300. Speed 2 halves both, to
    // about 55 and 150.
    EXPECT_NEAR(beats[0].growFrames, 600 / 5.5, 2);
    EXPECT_NEAR(beats[0].shrinkFrames, 600 / 2.0, 2);
    EXPECT_NEAR(beats[1].growFrames, beats[0].growFrames / 2.0, 1);
    EXPECT_NEAR(beats[1].shrinkFrames, beats[0].shrinkFrames / 2.0, 1);
}

TEST_F(Effects, HeartBeatIntensityIsSettableAndScaleAnimatorsIsFixed) {
    Harness h;
    GameObject& o = thing({10, 4, 1});
    auto& beat = o.addComponent<HeartBeatAnimationEffect>();
    // Set after the component is added but before the first step, and still in time: the end sizes
    // become 10 * 1.5 = 15 and 4 * 1.5 = 6.
    beat.intensity = 1.5f;
    GameObject& other = thing({1, 1, 1});
    auto& scale = other.addComponent<ScaleAnimator>();
    h.step();
    EXPECT_EQ(beat.endScaleX, 15.0f);
    EXPECT_EQ(beat.endScaleY, 6.0f);
    EXPECT_EQ(scale.getIntensity(), 1.2f);
    EXPECT_EQ(scale.getAnimSpeed(), 1.0f);
}

TEST_F(Effects, EverythingStandsStillAtTimeScaleZero) {
    Harness h;
    GameObject& beating = thing({1, 1, 1});
    beating.addComponent<HeartBeatAnimationEffect>();
    GameObject& ring = thing({1, 1, 1});
    ring.addComponent<Rotator>();
    GameObject& ball = thing({1, 1, 1});
    GameObject::create("spinner").addComponent<BallRotate>().ball = ball;
    h.step(12);  // mid-swell
    const float size = beating.transform().localScale().x;
    // The size must lie strictly between rest and peak. Stopped at either end, a pulse would not
    // show as clearly that it was frozen on its way.
    ASSERT_GT(size, 1.0f);
    ASSERT_LT(size, 1.2f);

    Time::setTimeScale(0.0f);
    // One frame passes at scale zero before the angles are read, so the baseline is taken with the
    // clock already stopped.
    h.step();
    const float ringAngle = ring.transform().eulerAngles().z, ballAngle = ball.transform().eulerAngles().z;
    h.step(120);
    EXPECT_EQ(beating.transform().localScale().x, size);
    EXPECT_EQ(ring.transform().eulerAngles().z, ringAngle);
    EXPECT_NEAR(ball.transform().eulerAngles().z, ballAngle, 1e-3f);

    Time::setTimeScale(1.0f);
    h.step(2);
    EXPECT_NE(beating.transform().localScale().x, size);
    EXPECT_NE(ring.transform().eulerAngles().z, ringAngle);
    EXPECT_NE(ball.transform().eulerAngles().z, ballAngle);
}

TEST_F(Effects, RotatorAngleComesFromTheSceneClockAndDrawsUnmirrored) {
    Harness h;
    // A root widget and one under a parent: both paths to the world angle.
    auto& root = GameObject::create("ring");
    auto& img = root.addComponent<Image>();
    auto& rot = root.addComponent<Rotator>();
    rot.dir = -1;
    rot.speed = 40;
    auto& holder = GameObject::create("holder");
    auto& child = GameObject::create("child ring");
    child.transform().setParent(&holder.transform(), false);
    auto& childImg = child.addComponent<Image>();
    child.addComponent<Rotator>().dir = -1;

    h.stepSeconds(10.0);
    // 10 s at 40 degrees a second with dir -1 is -400 degrees, which reads as 320 once wrapped.
    // The child sets no speed and is held to the same angle.
    EXPECT_NEAR(root.transform().eulerAngles().z, 320.0f, 0.01f);
    EXPECT_NEAR(root.transform().eulerAngles().y, 180.0f, 0.01f);
    for (Image* w : {&img, &childImg}) {
        EXPECT_NEAR(w->canvasRotationDegrees(), 320.0f, 0.01f);
        // The widget's right edge turns clockwise by 40 degrees: no mirror from the half turn about y.
        const glm::vec2 right = w->localToCanvas({1, 0}) - w->canvasCenter();
        EXPECT_NEAR(right.x, std::cos(glm::radians(-40.0f)), 1e-3f);
        EXPECT_NEAR(right.y, std::sin(glm::radians(-40.0f)), 1e-3f);
    }

    // Not summed frame by frame: a new speed applies to the whole time since the scene loaded.
    rot.speed = 10;
    h.step();
    // About 10.017 s at the new speed is 100.17 degrees, so the angle reads near 259.83. Adding up
    // frame by frame would have left it near 319.83.
    EXPECT_NEAR(rot.transform().eulerAngles().z, 360.0f - std::fmod(Time::timeSinceLevelLoad() * 10.0, 360.0), 0.01f);
}

TEST_F(Effects, BallTurnsClockwiseByFrameTime) {
    Harness h;
    GameObject& ball = thing({1, 1, 1});
    auto& spin = GameObject::create("spinner").addComponent<BallRotate>();
    spin.ball = ball;
    h.step();
    // One frame turns the ball by 450 / 60 = 7.5 degrees clockwise, so z reads 352.5.
    EXPECT_NEAR(ball.transform().eulerAngles().z, 360.0f - 450.0f / 60.0f, 0.01f);
    h.step(29);
    EXPECT_NEAR(ball.transform().eulerAngles().z, 135.0f, 0.05f);  // -225 after half a second

    spin.speedRotate = 90;
    h.stepSeconds(1.0);
    // The new speed counts only from here on: 135 - 90 = 45. Unlike the rotator, the ball keeps
    // the angle it has already turned.
    EXPECT_NEAR(ball.transform().eulerAngles().z, 45.0f, 0.05f);
    GameObject::destroy(&ball);
    h.step(2);  // a gone ball is no trouble
}

}  // namespace
}  // namespace fb::test
