#include "platform/window/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/opl_chip.h"

namespace platform::host {
namespace {

extern "C" void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own reasons (eight lines where there is no sound card) on stderr
// before SDL gives its one; its handler is replaced unless the user asks for them. SDL
// loads the library itself, so it is reached the same way.
void quiet_sound_library() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    const char* wanted = std::getenv("PC_SOUND_MESSAGES");
    const bool messages_wanted = wanted && std::strcmp(wanted, "1") == 0;
    if (auto* set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set_handler(messages_wanted ? nullptr : ignore_alsa_message);  // null: ALSA's own, on stderr
    // The library stays loaded: SDL opens the same one, with the handler in place.
}

}  // namespace

AudioOutput::AudioOutput(const char* program_name) {
    quiet_sound_library();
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
        return;
    }
    bytes_per_second_ = obtained.freq * obtained.channels * static_cast<int>(SDL_AUDIO_BITSIZE(obtained.format) / 8);
}

AudioOutput::~AudioOutput() {
    if (stream_) SDL_FreeAudioStream(stream_);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start_playing() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

std::chrono::nanoseconds AudioOutput::queued() const {
    if (device_ == 0 || bytes_per_second_ <= 0) return {};
    const auto bytes = static_cast<int64_t>(SDL_GetQueuedAudioSize(device_));
    return std::chrono::nanoseconds(bytes * 1'000'000'000 / bytes_per_second_);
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
