#pragma once
// The front-end core: what the window and the page share. A front end shows the machine
// to a person while it runs; the core holds the pictures until their moment, knows the
// picture on screen, takes the keys (the PC's go to the machine's keyboard, the watcher's
// own never do) and keeps the watcher's state: playing, paused at a refresh, ended. What
// is left to each front end is its display, its events and its wait.
//
// The watcher's keys, the same in the window and on the page:
//   Pause, F9       pause, and go on from the same refresh
//   F10             while paused, one refresh on (its sound is not played)
//   F12             save the picture shown (NAME-N.png, the refresh's --png)
//   F11, Alt+Enter  fullscreen

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/front_end/held_pictures.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace platform::pc::front_end {

// A front end as the host runs it: an observer of the machine that may keep showing it
// once the program has ended.
class FrontEnd : public MachineObserver {
public:
    // The program has ended on its own (not stopped); the front end may keep its last
    // picture up until the user is done with it.
    virtual void after_program_end(Machine&) {}
};

enum class WatcherKey { pause, step, save_picture, fullscreen };

// A key as a front end took it from its host.
struct HostKey {
    std::optional<Set1Key> pc_key;  // the PC keyboard's key; nothing for a key it lacks
    bool pause = false;             // the Pause key, whose set-1 sequence no program reads
    bool alt = false;               // Alt held with it
    bool repeat = false;            // sent again by the host's auto-repeat
};

// The watcher's key that key is, if it is one.
std::optional<WatcherKey> watcher_key(const HostKey& key);

class FrontEndCore {
public:
    FrontEndCore(Machine& machine, const char* program_name);

    // A key pressed or released. Every key but the watcher's goes to the machine's
    // keyboard; a watcher's key is given back when it is pressed (auto-repeated only
    // for a step), for the front end to act on.
    std::optional<WatcherKey> take_key(const HostKey& key, bool pressed);

    HeldPictures& held() { return held_; }
    // The newest of the first count held pictures is on screen from now on; those
    // before it never were. Gives whether it looks other than the one before.
    bool show_newest_of(size_t count);
    const Picture& shown() const { return *shown_; }

    bool paused() const { return paused_; }
    // Pauses or goes on; once the program has ended there is nothing to pause.
    void set_paused(bool paused) { paused_ = paused && !ended_; }
    // The program has ended and its last picture is up.
    void end();
    // While paused: the moment one step goes on to, that of the next picture held, or of
    // the refresh after the one shown where the machine has not got that far; nothing
    // once the end is shown.
    std::optional<VirtualTime> step_target() const;

    // The window's title: the program and its state ("flag", "flag — paused at refresh
    // 312 (…)", "trails — ended").
    std::string title() const;
    // The picture on screen as its file is named: NAME-N for refresh N, NAME-end for the
    // screen the program left; empty where it shows no picture (text mode).
    std::string picture_name() const;

private:
    Machine& machine_;
    const char* program_name_;
    HeldPictures held_;
    std::unique_ptr<Picture> shown_ = std::make_unique<Picture>();  // black until the first refresh
    bool paused_ = false;
    bool ended_ = false;
};

}  // namespace platform::pc::front_end
