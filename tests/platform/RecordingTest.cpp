// Recorded runs: the text format survives a round trip exactly, damaged files are refused with
// the line at fault, and the two sources record and replay what the engine polls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/input/Recording.h"

namespace fb {
namespace {

using Type = InputEvent::Type;
using namespace std::string_literals;

// Builds an event in one expression. Fields a kind does not use keep their defaults: a key event
// passes only an id, a text event passes 0 and {} to reach the text.
InputEvent ev(Type t, int id = 0, glm::vec2 at = {0, 0}, std::string text = {}) {
    InputEvent e;
    e.type = t;
    e.id = id;
    e.position = at;
    e.text = std::move(text);
    return e;
}

// A size mismatch ends only this helper, not the calling test, but it does keep the loop from
// reading past the shorter list.
void expectSameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The index is streamed into the messages so that a failure names the event that differs.
        EXPECT_EQ(a[i].type, b[i].type) << i;
        EXPECT_EQ(a[i].id, b[i].id) << i;
        // Bit for bit: the replay must see exactly what the run saw.
        EXPECT_EQ(std::memcmp(&a[i].position, &b[i].position, sizeof(glm::vec2)), 0) << i;
        EXPECT_EQ(a[i].text, b[i].text) << i;
    }
}

// A recording made of awkward values: the largest 32-bit seed, quotes and backslashes in names,
// control bytes and UTF-8 in a setting, an empty value and a negative clock offset. A format that
// loses any of them fails the round trip.
Recording sample() {
    Recording r;
    r.header.seed = 4294967295u;
    r.header.scene = "Game-c# \"quoted\" \\ name";
    r.header.settings = {{"GameTime", "3"}, {"Nick", "Ada Lovelace\n\t\x01 \xc3\xa9"}, {"Empty", ""}};
    r.header.startUtcMilliseconds = 1767268800123;
    r.header.localOffsetMinutes = -330;
    r.header.screen = {1024, 576};
    RecordedFrame a;
    a.seconds = 1.0 / 60.0;
    // The positions include the float just above 1 and a negative zero. Printing too few digits
    // would lose the first, and comparing with == would not notice a lost sign on the second.
    a.events = {ev(Type::PointerDown, 0, {640.25f, 359.999f}), ev(Type::PointerMove, 0, {-3.0e-8f, 65535.99f}),
                ev(Type::PointerUp, 0, {std::nextafter(1.0f, 2.0f), -0.0f}), ev(Type::TouchDown, 7, {1.5f, 2.5f}),
                ev(Type::TouchMove, 7, {0.1f, 0.2f}), ev(Type::TouchUp, 2147483647, {3, 4}),
                ev(Type::KeyDown, 0x4000010E), ev(Type::KeyUp, -5),
                ev(Type::Text, 0, {}, "a \"b\" \\c\\ \x7f\r\n\xe2\x82\xac"), ev(Type::Text, 0, {}, ""), ev(Type::Quit)};
    RecordedFrame b;
    b.seconds = 0.0123456789012345678;
    // Only this frame carries a screen size; the others leave it unset, so the round trip must
    // also keep the difference between unset and set.
    b.screen = glm::ivec2{800, 450};
    RecordedFrame c;
    // The smallest positive double, which becomes zero if it is written or read with less than
    // full precision.
    c.seconds = std::numeric_limits<double>::denorm_min();
    // The last frame has no time, size or events, so a bare frame must survive as well.
    r.frames = {a, b, c, RecordedFrame{}};
    return r;
}

// Writes, parses, compares field by field and writes again. The line count is 26: nine header
// lines (format, seed, scene, three settings, clock, screen, frames), four frames, one size
// change, eleven events and the end line.
TEST(RecordingFormat, RoundTripIsExact) {
    const Recording r = sample();
    const std::string text = recordingText(r);
    const RecordingParse back = parseRecording(text);
    // Must hold before the recording is dereferenced; the parser's message and the whole text are
    // printed on failure.
    ASSERT_TRUE(back.recording) << back.error << "\n" << text;
    const Recording& b = *back.recording;
    EXPECT_EQ(b.header.seed, r.header.seed);
    EXPECT_EQ(b.header.scene, r.header.scene);
    EXPECT_EQ(b.header.settings, r.header.settings);
    EXPECT_EQ(b.header.startUtcMilliseconds, r.header.startUtcMilliseconds);
    EXPECT_EQ(b.header.localOffsetMinutes, r.header.localOffsetMinutes);
    EXPECT_EQ(b.header.screen, r.header.screen);
    ASSERT_EQ(b.frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        // Compares the bytes of the time, so even a change in its last bit is caught.
        EXPECT_EQ(std::memcmp(&b.frames[i].seconds, &r.frames[i].seconds, sizeof(double)), 0) << i;
        EXPECT_EQ(b.frames[i].screen, r.frames[i].screen) << i;
        expectSameEvents(b.frames[i].events, r.frames[i].events);
    }
    // Writing what was read gives the same text: nothing is lost or reinterpreted.
    EXPECT_EQ(recordingText(b), text);
    // One line per entry: escapes keep line ends out of texts.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 4 + 1 + 11 + 1);  // header, frames, a size change, events, end
}

// Covers the optional parts: the online entry, the watched mark and the network events, which are
// kept per frame beside the input events.
TEST(RecordingFormat, AnOnlineRunKeepsHowItStartedAndWhatTheNetworkBroughtEachFrame) {
    Recording r = sample();
    r.header.online = RecordedOnline{"join", "192.168.1.20:47800", "K7M2PQ", "Zoë \"Z\"", "0.1.0+abc gcc x86_64"};
    r.header.watched = true;  // shown in a window: its replays show what such runs show
    r.frames[0].net = {{RecordedNetEvent::Kind::Connected, 1, {}, 0},
                       {RecordedNetEvent::Kind::Message, 1, {0x01, 0x05, 0x00, 0xff}, 0}};
    // Placed on the frame without input, so a network event must be kept even where nothing else
    // happened.
    r.frames.back().net = {{RecordedNetEvent::Kind::Closed, 1, {}, 3}};
    const std::string text = recordingText(r);
    const RecordingParse back = parseRecording(text);
    ASSERT_TRUE(back.recording) << back.error << "\n" << text;
    EXPECT_EQ(back.recording->header.online, r.header.online);
    EXPECT_TRUE(back.recording->header.watched);
    // The plain sample never sets the mark, so this checks the default rather than a value read
    // back.
    EXPECT_FALSE(parseRecording(recordingText(sample())).recording->header.watched) << "absent: not watched";
    for (size_t i = 0; i < r.frames.size(); ++i) EXPECT_EQ(back.recording->frames[i].net, r.frames[i].net) << i;
    EXPECT_EQ(recordingText(*back.recording), text);
    // Pins the written form: the payload is two hex digits a byte, so 01 05 00 ff becomes 010500ff
    // and the zero byte survives in a text file.
    EXPECT_NE(text.find("net message 1 010500ff\n"), std::string::npos) << text;
}

TEST(RecordingFormat, DamagedTextIsRefusedWithTheLineAtFault) {
    const std::string head =
        "flickball-recording 1\nseed 7\nscene \"Game-c#\"\nclock 0 0\nscreen 1280 720\nframes\n";
    // One damaged text and a part of the message it must give; matching a part leaves the rest of
    // the wording free.
    struct Case {
        std::string text;
        std::string fragment;  // expected in the message
    };
    // Numbers are hex floats: 0x1p-6 is 1/64 s, a valid frame, while a plain 0.5 is refused. The
    // pairs sit close to the limits, such as a frame time one bit above 1 s. The case with a zero
    // byte needs the s suffix, as a plain literal would be cut at that byte when joined to the
    // head.
    const Case cases[] = {
        {"", "empty"},
        {"hello\n", "line 1: not a flickball recording"},
        {"flickball-recording 2\n", "line 1: recording format 2"},
        {"flickball-recording 1\nseed x\n", "line 2: bad seed"},
        {"flickball-recording 1\nseed 7\nscene Game\n", "line 3: bad scene"},
        {"flickball-recording 1\nseed 7\nframes\n", "line 3: the header lacks"},
        {"flickball-recording 1\nbogus 1\n", "line 2: unknown header entry 'bogus'"},
        {head + "down 0x1p+0 0x1p+0\n", "line 7: 'down' before the first frame"},
        {head + "f 0.5\n", "line 7: bad frame time"},
        {head + "f -0x1p-6\n", "line 7: bad frame time"},
        {head + "f inf\n", "line 7: bad frame time"},
        {head + "f 0x1p-6\ndown 0x1p+0\n", "line 8: bad 'down' event"},
        {head + "f 0x1p-6\ndown 0x1p+0 zz\n", "line 8: bad 'down' event"},
        {head + "f 0x1p-6\nkdown 1.5\n", "line 8: bad 'kdown' event"},
        {head + "f 0x1p-6\ntext \"abc\n", "line 8: a quoted text is not closed"},
        {head + "f 0x1p-6\ntext \"a\\qb\"\n", "line 8: bad escape"},
        {head + "f 0x1p-6\ntext \"a\\xZZ\"\n", "line 8: bad \\x escape"},
        {head + "f 0x1p-6\ntext \"a\"b\n", "line 8: text runs on"},
        {head + "f 0x1p-6\nwarp 3\n", "line 8: unknown entry 'warp'"},
        {head + "f 0x1p-6\nnet message 1 0102f\n", "line 8: bad 'net' line"},
        {head + "f 0x1p-6\nnet message 1 zz\n", "line 8: bad 'net' line"},
        {head + "f 0x1p-6\nnet closed 1\n", "line 8: bad 'net' line"},
        {head + "f 0x1p-6\nnet hello 1\n", "line 8: bad 'net' line"},
        {head + "net connected 1\n", "line 7: 'net' before the first frame"},
        {"flickball-recording 1\nwatched yes\n", "line 2: bad watched line"},
        {"flickball-recording 1\nonline \"guest\" \"1.2.3.4:5\" \"K7M2PQ\" \"Ann\" \"b\"\n", "line 2: bad online line"},
        {head + "f 0x1p-6\nscreen 0 720\n", "line 8: bad screen size"},
        {head + "f 0x1p-6\n", "stops after 1 frames without its end line"},
        {head + "f 0x1p-6\nf 0x1p-6", "line 8: the last line has no line end"},
        {head + "f 0x1p-6\nend 2\n", "line 8: the recording says 2 frames but holds 1"},
        {head + "end 0\nf 0x1p-6\n", "line 8: more after the end line"},
        {head + "f 0x1p-6\n\nend 1\n", "line 8: empty line"},
        // Values that parse but no real run makes: each would hang, pause or overflow a replay.
        {head + "f 0x1p+20\n", "line 7: bad frame time"},
        {head + "f 0x1.0000000000001p+0\n", "line 7: bad frame time"},
        {head + "f 0x1p-6\ndown nan 0x1p+0\n", "line 8: bad 'down' event"},
        {head + "f 0x1p-6\nmove 0x1p+0 -inf\n", "line 8: bad 'move' event"},
        {head + "f 0x1p-6\ntdown 0 0x1p+17 0x1p+0\n", "line 8: bad 'tdown' event"},
        {head + "f 0x1p-6\nscreen 20000 720\n", "line 8: bad screen size"},
        {"flickball-recording 1\nseed 7\nscene \"S\"\nclock -9223372036854775808 0\n", "line 4: clock out of range"},
        {"flickball-recording 1\nseed 7\nscene \"S\"\nclock 0 100000\n", "line 4: clock out of range"},
        {"flickball-recording 1\nseed 7\nscene \"S\"\nclock 0 0\nscreen 65536 10\n", "line 5: bad screen size"},
        {head + "f 0x1p-6\ntext \"a\0b\"\nend 1\n"s, "line 8: the line holds a zero byte"},
    };
    for (const Case& c : cases) {
        const RecordingParse p = parseRecording(c.text);
        // Both are required: no recording is handed out, and the message names the fault.
        EXPECT_FALSE(p.recording) << c.text;
        EXPECT_NE(p.error.find(c.fragment), std::string::npos) << "got '" << p.error << "' for:\n" << c.text;
    }
    // The same head with a proper ending is fine, and Windows line ends are taken.
    EXPECT_TRUE(parseRecording(head + "f 0x1p-6\nend 1\n").recording);
    // With no frames at all, "end 0" is a complete recording, so the line ends are the only
    // unusual thing here.
    EXPECT_TRUE(parseRecording("flickball-recording 1\r\nseed 7\r\nscene \"S\"\r\nclock 0 0\r\nscreen 1 1\r\nframes\r\nend 0\r\n").recording);
}

// Gives each test a folder of its own under the system's temporary directory. The process id and
// the test's name are in its path, so tests run at once in separate processes do not touch each
// other's files.
class RecordingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("flickball-recording-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // Removes the folder with everything in it, also after a failed assertion, so tests need not
    // delete their files.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Runs three frames through the recorder, reads the file back, then replays its frames and expects
// the same events, times and size change as in the recorded run.
TEST_F(RecordingFiles, SourcesRecordWhatThePollSawAndReplayIt) {
    const std::string path = (dir_ / "run.rec").string();
    auto live = std::make_unique<ScriptedInputSource>();
    // The recorder takes ownership of the source below; this pointer is kept to push events into
    // it and is valid only while the recorder lives.
    ScriptedInputSource* liveRaw = live.get();
    auto writer = std::make_unique<RecordingWriter>();
    RecordingHeader header;
    header.seed = 9;
    header.scene = "Sandbox";
    std::string error;
    ASSERT_TRUE(writer->open(path, header, error)) << error;
    glm::ivec2 screen{1280, 720};
    // The size is asked for through a lambda holding a reference, so changing the local variable
    // later acts like a window resize.
    RecordingInputSource recorder(std::move(live), std::move(writer), [&] { return screen; });

    std::vector<std::vector<InputEvent>> polled;
    // An ordinary frame, an odd length and a zero one; the last checks that a frame without time
    // is still recorded as a frame.
    const double times[] = {1.0 / 60.0, 0.031, 0.0};
    // Frame 0 has one event, frame 1 two events and a new size, and frame 2 nothing, so frames
    // with and without entries stand side by side.
    for (int i = 0; i < 3; ++i) {
        if (i == 0) liveRaw->push(ev(Type::PointerDown, 0, {10.5f, 20.25f}));
        if (i == 1) {
            liveRaw->push(ev(Type::PointerMove, 0, {11, 21}));
            liveRaw->push(ev(Type::Text, 0, {}, "hi there"));
            screen = {640, 360};
        }
        // Set before the poll, because the poll is what records the frame and the time has to be
        // known by then.
        recorder.setFrameSeconds(times[i]);
        std::vector<InputEvent> out;
        recorder.poll(out);
        polled.push_back(out);
    }
    EXPECT_EQ(polled[0].size(), 1u);  // passed on as well as written
    // Completes the file; without its end line the parser would refuse it as cut short.
    ASSERT_TRUE(recorder.finish());

    const RecordingParse back = readRecordingFile(path);
    ASSERT_TRUE(back.recording) << back.error;
    const Recording& r = *back.recording;
    EXPECT_EQ(r.header.seed, 9u);
    EXPECT_EQ(r.header.scene, "Sandbox");
    ASSERT_EQ(r.frames.size(), 3u);
    // Exact equality is meant: the time must come back as the very double that was set.
    EXPECT_EQ(r.frames[1].seconds, 0.031);
    EXPECT_FALSE(r.frames[0].screen);
    EXPECT_EQ(r.frames[1].screen, glm::ivec2(640, 360));  // only when it changes
    EXPECT_FALSE(r.frames[2].screen);

    // Replay: one frame per poll, live events other than closing the window are kept out.
    auto live2 = std::make_unique<ScriptedInputSource>();
    ScriptedInputSource* live2Raw = live2.get();
    std::vector<glm::ivec2> applied;
    // Sizes found in the recording go to the callback, which collects them here instead of
    // resizing anything.
    ReplayInputSource replay(r.frames, std::move(live2), [&](glm::ivec2 s) { applied.push_back(s); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(replay.finished());
        // Read before the poll, since polling moves on to the next frame and its time.
        EXPECT_EQ(replay.nextFrameSeconds(), times[i]);
        // Live input that the replay must drop; if it leaked through, the comparison with the
        // recorded events would fail on the count.
        live2Raw->push(ev(Type::PointerDown, 0, {1, 1}));
        live2Raw->push(ev(Type::KeyDown, 27));
        std::vector<InputEvent> out;
        replay.poll(out);
        expectSameEvents(out, polled[i]);
    }
    EXPECT_TRUE(replay.finished());
    // One entry only: frames without a recorded size do not call back.
    EXPECT_EQ(applied, std::vector<glm::ivec2>{glm::ivec2(640, 360)});
    // Closing the window has to work even after the last recorded frame, when the replay has no
    // events of its own left.
    live2Raw->push(ev(Type::Quit));
    std::vector<InputEvent> out;
    replay.poll(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, Type::Quit);
}

TEST_F(RecordingFiles, UnreadableOrCutFilesGiveAMessage) {
    EXPECT_EQ(readRecordingFile((dir_ / "missing.rec").string()).error, "cannot open it");
    EXPECT_FALSE(readRecordingFile(dir_.string()).recording);  // a folder

    // A run that died mid-way: the frames written so far are on disk, the end line is not.
    const std::string path = (dir_ / "cut.rec").string();
    {
        // The writer stays open while the file is copied, so the copy holds what a run that
        // stopped here would leave behind.
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, RecordingHeader{}, error));
        // The id is the frame's number, so no two frames are alike. The later count of 120 also
        // shows that each written frame had reached the file and none was waiting in memory.
        for (int i = 0; i < 120; ++i) w.write(RecordedFrame{1.0 / 60.0, std::nullopt, {ev(Type::KeyDown, i)}, {}});
        std::FILE* copy = std::fopen((dir_ / "copy.rec").string().c_str(), "wb");
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string partial((std::istreambuf_iterator<char>(in)), {});
        std::fwrite(partial.data(), 1, partial.size(), copy);
        // Closed before the copy is parsed, since closing is what flushes the buffered bytes to
        // disk.
        std::fclose(copy);
    }
    const RecordingParse cut = readRecordingFile((dir_ / "copy.rec").string());
    EXPECT_FALSE(cut.recording);
    EXPECT_NE(cut.error.find("stops after 120 frames without its end line"), std::string::npos) << cut.error;

    RecordingWriter w;
    std::string error;
    // The writer does not make missing folders: open returns false and puts the reason in the
    // error text.
    EXPECT_FALSE(w.open((dir_ / "no-such-folder" / "x.rec").string(), RecordingHeader{}, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace fb
