/*
 * Sorts the host's keys into those the watcher acts on and those the machine's keyboard gets, and
 * swaps the picture on screen for a newer held one. Pictures go round between held_ and shown_,
 * the replaced one handed back for its storage. The step target, title and file name are worked
 * out afresh from that state at each call.
 */
#include "platform/front_end/front_end.h"

namespace platform::pc::front_end {
namespace {

// The set-1 make codes of the watcher's keys; Enter is the main one and, extended, the
// keypad's.
constexpr uint8_t f9 = 0x43, f10 = 0x44, f11 = 0x57, f12 = 0x58, enter = 0x1C;

}  // namespace

std::optional<WatcherKey> watcher_key(const HostKey& key) {
    if (key.pause) return WatcherKey::pause;
    if (!key.pc_key) return std::nullopt;
    const Set1Key pc = *key.pc_key;
    // An extended key can share its make code with an ordinary one, so the function-key codes
    // below are tested only for keys that are not extended.
    if (pc.extended) return pc.make == enter && key.alt ? std::optional(WatcherKey::fullscreen) : std::nullopt;
    switch (pc.make) {
        case f9: return WatcherKey::pause;
        case f10: return WatcherKey::step;
        case f11: return WatcherKey::fullscreen;
        case f12: return WatcherKey::save_picture;
        case enter: return key.alt ? std::optional(WatcherKey::fullscreen) : std::nullopt;
        default: return std::nullopt;
    }
}

FrontEndCore::FrontEndCore(Machine& machine, const char* program_name)
    : machine_(machine), program_name_(program_name) {}

std::optional<WatcherKey> FrontEndCore::take_key(const HostKey& key, bool pressed) {
    const auto watcher = watcher_key(key);
    if (!watcher) {
        if (key.pc_key) machine_.key_event(*key.pc_key, pressed);
        return std::nullopt;
    }
    // A release or an auto-repeat ends here without reaching the machine; only a held step key
    // keeps acting.
    if (!pressed || (key.repeat && *watcher != WatcherKey::step)) return std::nullopt;
    return watcher;
}

bool FrontEndCore::show_newest_of(size_t count) {
    std::unique_ptr<Picture> before = std::move(shown_);
    shown_ = held_.take_newest_of(count);
    // Two text-mode pictures count as the same without a look at their pixels, which may be left
    // over from the storage's earlier use.
    const bool same = shown_->graphics == before->graphics &&
                      (!shown_->graphics || (shown_->dac == before->dac && shown_->pixels == before->pixels));
    held_.reuse(std::move(before));
    return !same;
}

void FrontEndCore::end() {
    ended_ = true;
    paused_ = false;
}

std::optional<VirtualTime> FrontEndCore::step_target() const {
    if (shown_->at_end) return std::nullopt;
    // With refresh 312 shown and nothing held, this is the start of refresh 313.
    return held_.size() > 0 ? held_[0].t : retrace_start(shown_->n + 1);
}

std::string FrontEndCore::title() const {
    std::string name = program_name_;
    if (ended_) return name + " — ended";
    if (!paused_) return name;
    const std::string at = shown_->at_end ? "at its end" : "at refresh " + std::to_string(shown_->n);
    return name + " — paused " + at + " (Pause: go on, F10: one refresh, F12: save the picture)";
}

std::string FrontEndCore::picture_name() const {
    if (!shown_->graphics) return {};
    return std::string(program_name_) + "-" + (shown_->at_end ? "end" : std::to_string(shown_->n));
}

}  // namespace platform::pc::front_end
