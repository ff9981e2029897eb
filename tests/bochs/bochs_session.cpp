#include "tests/bochs/bochs_session.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/process.h"

namespace bochs_test {
namespace {

constexpr const char* kBios = "/usr/share/bochs/BIOS-bochs-latest";
constexpr const char* kVgaBios = "/usr/share/vgabios/vgabios.bin";

// Bochs' X window, 640 × 450 for a 320 × 200 picture: a tool bar of 36 rows, then the
// picture doubled, 640 × 400, but 4 pixels to the right, so that the window's first 4
// columns are black and the picture's last 2 columns fall outside it; a status bar below.
constexpr int kToolBarHeight = 36;
constexpr int kPictureLeft = 4;
constexpr int kShownWidth = 640 - kPictureLeft;

// Emulated instructions a second: a probe build's CRCs of every refresh take about
// 1.5 million instructions of the 2.1 million a refresh has at this speed.
constexpr long kInstructionsPerSecond = 150'000'000;

bool on_path(const std::string& program) {
    return test_support::run(test_support::Child({"sh", "-c", "command -v " + program})).status == 0;
}

}  // namespace

std::string missing_part() {
    for (const char* program : {"bochs", "Xvfb", "import"})
        if (!on_path(program)) return std::string(program) + " is not installed: run scripts/install-deps";
    for (const char* file : {kBios, kVgaBios})
        if (!std::filesystem::exists(file)) return std::string(file) + " is missing: run scripts/install-deps";
    return "";
}

Session::Session(const std::string& floppy_image) {
    if (!display_.ready()) throw std::runtime_error("Xvfb did not start");
    // A fixed processor speed with no tie to the host's clock: every run the same.
    std::ofstream(dir_ + "/bochsrc") << "megs: 16\n"
                                     << "romimage: file=" << kBios << "\n"
                                     << "vgaromimage: file=" << kVgaBios << "\n"
                                     << "floppya: 1_44=\"" << floppy_image << "\", status=inserted, write_protected=1\n"
                                     << "boot: floppy\n"
                                     << "display_library: x\n"
                                     << "port_e9_hack: enabled=1\n"
                                     << "clock: sync=none, time0=946684800\n"
                                     << "cpu: ips=" << kInstructionsPerSecond << "\n"
                                     << "speaker: enabled=0\n"
                                     << "mouse: enabled=0\n"
                                     << "log: " << dir_ << "/bochs.log\n";
    // Bochs is built with its debugger, which stops before the first instruction: "c"
    // goes on.
    std::ofstream(dir_ + "/continue") << "c\n";
    test_support::Child bochs({"bochs", "-q", "-f", dir_ + "/bochsrc", "-rc", dir_ + "/continue"});
    bochs.set["DISPLAY"] = display_.name();
    bochs.stdout_path = debug_path();
    bochs.stderr_path = dir_ + "/bochs.err";
    pid_ = test_support::start(bochs);
    if (pid_ < 0) throw std::runtime_error("bochs could not be started: run scripts/install-deps");
}

Session::~Session() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        test_support::wait_for(pid_);
    }
}

std::string Session::debug_output() const {
    const std::string output = BootedPc::debug_output();
    const auto stop = output.find("Next at t=0\n");
    if (stop == std::string::npos) return "";
    const auto first_instruction = output.find('\n', stop + 12);
    return first_instruction == std::string::npos ? "" : output.substr(first_instruction + 1);
}

boot_test::Screen Session::screen() {
    const std::string path = dir_ + "/window" + std::to_string(shots_++) + ".png";
    const std::string area =
        std::to_string(kShownWidth) + "x400+" + std::to_string(kPictureLeft) + "+" + std::to_string(kToolBarHeight);
    test_support::Child shot({"import", "-window", "root", "-crop", area, "+repage", path});
    shot.set["DISPLAY"] = display_.name();
    const test_support::Finished done = test_support::run(shot);
    if (done.status != 0) throw std::runtime_error("import could not read Bochs' window: " + done.err);
    boot_test::Screen screen = boot_test::read_screen_png(path);
    std::filesystem::remove(path);
    return screen;
}

int Session::picture_columns() const { return kShownWidth / 2; }

}  // namespace bochs_test
