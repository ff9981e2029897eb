// The sound device's one line where there is none: ALSA's own messages stay off the
// terminal unless asked for. A device name that no machine has makes ALSA fail on any
// machine.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window/audio_output.h"
#include "tests/support/process.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define AUDIO_TEST_SANITIZED 1
#endif

namespace {

// What opening and closing the sound device writes on stderr.
std::string stderr_of_opening_the_device() {
    const std::string path = test_support::make_temp_dir() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
#ifdef AUDIO_TEST_SANITIZED
    __lsan_disable();  // the sound library keeps its configuration for the process's life
#endif
    { platform::pc::window::AudioOutput output("test"); }
#ifdef AUDIO_TEST_SANITIZED
    __lsan_enable();
#endif
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text = test_support::read_file(path);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    return text;
}

TEST(AudioOutput, NoDeviceIsOneLineAndTheSoundLibrarysOwnOnlyWhenAskedFor) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "pc_test_no_such_device", 1);
    unsetenv("PC_SOUND_MESSAGES");
    const std::string quiet = stderr_of_opening_the_device();
    EXPECT_EQ(quiet.rfind("test: no audio device (", 0), 0u) << quiet;
    EXPECT_EQ(quiet.find('\n'), quiet.size() - 1) << quiet;
    EXPECT_NE(quiet.find("; running silent\n"), std::string::npos) << quiet;

    setenv("PC_SOUND_MESSAGES", "1", 1);
    const std::string asked = stderr_of_opening_the_device();
    unsetenv("PC_SOUND_MESSAGES");
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    if (quiet.find("(ALSA") == std::string::npos) GTEST_SKIP() << "no ALSA library here: " << quiet;
    EXPECT_NE(asked.find("ALSA lib"), std::string::npos) << asked;
}

}  // namespace
