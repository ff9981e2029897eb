#include "platform/window/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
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

// How much of the sound queued last is kept, to queue again, at the least: far more
// than the queue holds on a device that keeps time (the window's lead, and the device's
// period), and never less than it holds on one that does not.
constexpr std::chrono::milliseconds kept_sound{500};

}  // namespace

struct AudioOutput::Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioStream* stream = nullptr;  // the chip's rate to the device's format
    int rate_hz = 0;
    int bytes_per_frame = 0;
    std::vector<uint8_t> converted;
    std::vector<uint8_t> recent;  // the last bytes queued: all those still queued, and kept_sound
    std::chrono::nanoseconds dropped{0};
    int64_t frames_dropped = 0;  // the whole frames of the time dropped so far

    int bytes_per_second() const { return rate_hz * bytes_per_frame; }
    size_t kept_bytes() const { return static_cast<size_t>(rate_hz * kept_sound.count() / 1000 * bytes_per_frame); }
    void remember(const uint8_t* bytes, size_t count);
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
    const int bytes_per_frame = obtained.channels * (SDL_AUDIO_BITSIZE(obtained.format) / 8);
    device_ = std::make_unique<Device>(Device{id, stream, obtained.freq, bytes_per_frame, {}, {}, {}, 0});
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

void AudioOutput::stop_playing() {
    if (device_) SDL_PauseAudioDevice(device_->id, 1);
}

std::chrono::nanoseconds AudioOutput::queued() const {
    if (!device_ || device_->bytes_per_second() <= 0) return {};
    const auto bytes = static_cast<int64_t>(SDL_GetQueuedAudioSize(device_->id));
    return std::chrono::nanoseconds(bytes * 1'000'000'000 / device_->bytes_per_second());
}

// Whole frames are dropped, the fractions carried, so that over any number of drops the
// sound dropped is the time dropped to the frame.
void AudioOutput::drop(std::chrono::nanoseconds time) {
    if (!device_) return;
    Device& device = *device_;
    device.dropped += time;
    const int64_t frames_owed = device.dropped.count() * device.rate_hz / 1'000'000'000;
    const auto bytes = static_cast<size_t>((frames_owed - device.frames_dropped) * device.bytes_per_frame);
    device.frames_dropped = frames_owed;
    const size_t queued = SDL_GetQueuedAudioSize(device.id);
    const size_t kept = std::min(queued > bytes ? queued - bytes : 0, device.recent.size());
    SDL_ClearQueuedAudio(device.id);
    if (kept > 0)
        SDL_QueueAudio(device.id, device.recent.data() + device.recent.size() - kept, static_cast<Uint32>(kept));
}

void AudioOutput::Device::remember(const uint8_t* bytes, size_t count) {
    recent.insert(recent.end(), bytes, bytes + count);
    // Called at every write to the chip: the device's queue, behind its lock, is asked
    // only once there may be something to trim.
    if (recent.size() <= 2 * kept_bytes()) return;
    const auto least = std::max(kept_bytes(), static_cast<size_t>(SDL_GetQueuedAudioSize(id)));
    if (recent.size() > 2 * least) recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(least));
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
    if (got <= 0) return;
    SDL_QueueAudio(device_->id, converted.data(), static_cast<Uint32>(got));
    device_->remember(converted.data(), static_cast<size_t>(got));
}

}  // namespace platform::pc::window
