// The front-end core that the window and the page share: which keys are the watcher's
// (never reaching the program) and which go to port 0x60, where a step goes, and what
// the title and a saved picture's name say.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/front_end/front_end.h"
#include "tests/support/machine_fixture.h"

namespace {

using namespace platform;
using namespace platform::pc;
using front_end::HostKey;
using front_end::WatcherKey;

class FrontEndCore : public test_support::MachineTest {
protected:
    // The scan codes port 0x60 reads over the next refreshes, one a refresh, up to the
    // first that sends none.
    std::vector<uint8_t> codes_sent() {
        std::vector<uint8_t> codes;
        for (uint8_t last = machine.in_port(port::keyboard_data);;) {
            machine.wait_for_next_retrace();
            const uint8_t code = machine.in_port(port::keyboard_data);
            if (code == last) return codes;
            codes.push_back(last = code);
        }
    }
    // A screen of one colour index, at refresh n.
    void hold(int64_t n, uint8_t colour) {
        video.assign(frame_bytes, colour);
        core.held().hold_refresh({n, retrace_start(n), {video_mode::graphics_320x200, video.data(), &dac}});
    }

    front_end::FrontEndCore core{machine, "flag"};
    std::vector<uint8_t> video;
    Palette dac = default_vga_palette();
};

constexpr Set1Key plain(uint8_t make) { return {make, false}; }
constexpr Set1Key extended(uint8_t make) { return {make, true}; }

// Pressed and released: what the watcher does, and the codes the program reads.
TEST_F(FrontEndCore, TheWatchersKeysNeverReachTheProgramAndEveryOtherKeyDoes) {
    struct Case {
        const char* name;
        HostKey key;
        std::optional<WatcherKey> watcher;
        std::vector<uint8_t> sent;
    };
    const std::vector<Case> cases{
        {"Pause", {std::nullopt, true}, WatcherKey::pause, {}},
        {"F9", {plain(0x43)}, WatcherKey::pause, {}},
        {"F10", {plain(0x44)}, WatcherKey::step, {}},
        {"F11", {plain(0x57)}, WatcherKey::fullscreen, {}},
        {"F12", {plain(0x58)}, WatcherKey::save_picture, {}},
        {"Alt+Enter", {plain(0x1C), false, true}, WatcherKey::fullscreen, {}},
        {"Alt+keypad Enter", {extended(0x1C), false, true}, WatcherKey::fullscreen, {}},
        {"Enter", {plain(0x1C)}, std::nullopt, {0x1C, 0x9C}},
        {"keypad Enter", {extended(0x1C)}, std::nullopt, {0xE0, 0x1C, 0xE0, 0x9C}},
        {"Esc", {plain(0x01)}, std::nullopt, {0x01, 0x81}},
        {"F8", {plain(0x42)}, std::nullopt, {0x42, 0xC2}},
        {"Alt+F10", {plain(0x44), false, true}, WatcherKey::step, {}},
        {"a key the PC lacks", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(front_end::watcher_key(c.key), c.watcher) << c.name;
        EXPECT_EQ(core.take_key(c.key, true), c.watcher) << c.name;
        EXPECT_EQ(core.take_key(c.key, false), std::nullopt) << c.name;
        EXPECT_EQ(codes_sent(), c.sent) << c.name;
    }
}

// Held down, only the step repeats.
TEST_F(FrontEndCore, OnlyAStepRepeats) {
    for (const uint8_t make : {uint8_t{0x43}, uint8_t{0x57}, uint8_t{0x58}})
        EXPECT_EQ(core.take_key({plain(make), false, false, true}, true), std::nullopt) << int(make);
    EXPECT_EQ(core.take_key({std::nullopt, true, false, true}, true), std::nullopt);
    EXPECT_EQ(core.take_key({plain(0x44), false, false, true}, true), WatcherKey::step);
}

// A step goes to the next picture held, or to the refresh after the one shown where
// none is held yet, and stops at the end; the title and a saved picture's name follow
// the picture shown, and an ended run has nothing to pause.
TEST_F(FrontEndCore, AStepGoesToTheNextPictureAndTheTitleSaysWhereTheRunIs) {
    EXPECT_EQ(core.title(), "flag");
    EXPECT_EQ(core.picture_name(), "");  // black before the first refresh
    EXPECT_EQ(core.step_target(), retrace_start(1));
    for (int64_t n = 1; n <= 3; ++n) hold(n, 1);
    EXPECT_TRUE(core.show_newest_of(1));
    EXPECT_FALSE(core.show_newest_of(1));  // refresh 2 looks as refresh 1 did
    EXPECT_EQ(core.shown().n, 2);
    core.set_paused(true);
    EXPECT_EQ(core.title(), "flag — paused at refresh 2 (Pause: go on, F10: one refresh, F12: save the picture)");
    EXPECT_EQ(core.picture_name(), "flag-2");
    EXPECT_EQ(core.step_target(), retrace_start(3));
    hold(4, 2);
    EXPECT_TRUE(core.show_newest_of(2));
    EXPECT_EQ(core.step_target(), retrace_start(5));
    EXPECT_EQ(core.picture_name(), "flag-4");

    core.held().hold_end(4, {retrace_start(4), 0, {video_mode::graphics_320x200, video.data(), &dac}, 65536});
    EXPECT_EQ(core.step_target(), retrace_start(4));
    core.show_newest_of(1);
    EXPECT_EQ(core.step_target(), std::nullopt);
    EXPECT_EQ(core.picture_name(), "flag-end");
    core.end();
    EXPECT_FALSE(core.paused());
    core.set_paused(true);
    EXPECT_FALSE(core.paused());
    EXPECT_EQ(core.title(), "flag — ended");
}

}  // namespace
