#pragma once
// The emulated OPL2's samples on the host's sound device. They arrive as the machine
// makes them, which the window keeps a little ahead of the wall clock, so the device's
// queue holds that lead and plays each sample when its moment comes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/window/wall_clock_pacer.h"

namespace platform::pc::window {

class AudioOutput final : public SoundQueue {
public:
    // Opens the default sound device, paused; where there is none, says so in one line
    // on stderr and stays silent. The sound library's own messages stay off the
    // terminal unless PC_SOUND_MESSAGES is set to 1.
    explicit AudioOutput(const char* program_name);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool has_device() const { return device_ != nullptr; }
    // The device starts playing: what is queued, and silence whenever nothing is.
    void start_playing() override;
    void stop_playing() override;
    std::chrono::nanoseconds queued() const override;
    // SDL's queue gives nothing back, so what was queued last is kept here and queued
    // again without its front.
    void drop(std::chrono::nanoseconds time) override;
    // Mono samples at the chip's rate, resampled to the device's format and queued.
    void queue(const int16_t* samples, size_t count);

private:
    struct Device;  // SDL's device and resampling stream
    std::unique_ptr<Device> device_;
};

}  // namespace platform::pc::window
