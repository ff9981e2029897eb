#pragma once
// The emulated OPL2's samples on the host's sound device. They arrive as the machine
// makes them, which the window keeps a little ahead of the wall clock, so the device's
// queue holds that lead and plays each sample when its moment comes.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::host {

class AudioOutput {
public:
    // Opens the default sound device; where there is none, says so in one line on
    // stderr and stays silent.
    explicit AudioOutput(const char* program_name);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The device starts playing: what is queued, and silence whenever nothing is.
    void start();
    // Mono samples at the chip's rate, resampled to the device's format and queued.
    void queue(const int16_t* samples, size_t count);

private:
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioStream* stream_ = nullptr;
    std::vector<uint8_t> converted_;
};

}  // namespace platform::host
