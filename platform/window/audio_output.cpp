#include "platform/window/audio_output.h"

#include <cstdio>

#include "platform/machine/opl_chip.h"

namespace platform::host {

AudioOutput::AudioOutput(const char* program_name) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "%s: no audio device (%s); running silent\n", program_name, SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(opl_sample_rate_hz);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;  // about 20 ms a period, well inside the window's lead
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ != 0)
        stream_ = SDL_NewAudioStream(wanted.format, wanted.channels, wanted.freq, obtained.format,
                                     obtained.channels, obtained.freq);
    if (!stream_) {
        std::fprintf(stderr, "%s: no audio device (%s); running silent\n", program_name, SDL_GetError());
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

AudioOutput::~AudioOutput() {
    if (stream_) SDL_FreeAudioStream(stream_);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::queue(const int16_t* samples, size_t count) {
    if (!stream_) return;
    SDL_AudioStreamPut(stream_, samples, static_cast<int>(count * sizeof(int16_t)));
    const int available = SDL_AudioStreamAvailable(stream_);
    if (available <= 0) return;
    converted_.resize(static_cast<size_t>(available));
    const int got = SDL_AudioStreamGet(stream_, converted_.data(), available);
    if (got > 0) SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
}

}  // namespace platform::host
