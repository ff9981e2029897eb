#include "platform/window/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/machine/opl_chip.h"

namespace platform::pc::window {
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

struct AudioOutput::Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioStream* stream = nullptr;  // the chip's rate to the device's format
    int bytes_per_second = 0;
    std::vector<uint8_t> converted;
};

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
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    SDL_AudioStream* stream = id == 0 ? nullptr
                                      : SDL_NewAudioStream(wanted.format, wanted.channels, wanted.freq, obtained.format,
                                                           obtained.channels, obtained.freq);
    if (!stream) {
        std::fprintf(stderr, "%s: no audio device (%s); running silent\n", program_name, SDL_GetError());
        if (id != 0) SDL_CloseAudioDevice(id);
        return;
    }
    const int bytes_per_second = obtained.freq * obtained.channels * (SDL_AUDIO_BITSIZE(obtained.format) / 8);
    device_ = std::make_unique<Device>(Device{id, stream, bytes_per_second, {}});
}

AudioOutput::~AudioOutput() {
    if (device_) {
        SDL_FreeAudioStream(device_->stream);
        SDL_CloseAudioDevice(device_->id);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::start_playing() {
    if (device_) SDL_PauseAudioDevice(device_->id, 0);
}

std::chrono::nanoseconds AudioOutput::queued() const {
    if (!device_ || device_->bytes_per_second <= 0) return {};
    const auto bytes = static_cast<int64_t>(SDL_GetQueuedAudioSize(device_->id));
    return std::chrono::nanoseconds(bytes * 1'000'000'000 / device_->bytes_per_second);
}

void AudioOutput::queue(const int16_t* samples, size_t count) {
    if (!device_) return;
    SDL_AudioStream* stream = device_->stream;
    SDL_AudioStreamPut(stream, samples, static_cast<int>(count * sizeof(int16_t)));
    const int available = SDL_AudioStreamAvailable(stream);
    if (available <= 0) return;
    std::vector<uint8_t>& converted = device_->converted;
    converted.resize(static_cast<size_t>(available));
    const int got = SDL_AudioStreamGet(stream, converted.data(), available);
    if (got > 0) SDL_QueueAudio(device_->id, converted.data(), static_cast<Uint32>(got));
}

}  // namespace platform::pc::window
