/*
 * Runs one DOSBox process per Dosbox object, out of a temporary folder. The constructor lays out
 * the folder, writes the configuration with the batch in it and starts the process. From then on
 * callers talk to it only through files: has_said and output read the log the process writes.
 * finish waits for the end and gives up the pid, and the destructor kills what still runs before
 * it deletes the folder.
 */
#include "tests/dos/dosbox_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/process.h"

namespace dos_test {
namespace fs = std::filesystem;

// DOS's "if errorlevel N" holds for N and above, so the second test shuts out higher codes: level
// 2 gives "if errorlevel 2 if not errorlevel 3 echo ...".
std::string record_errorlevel(const std::string& tag, int level) {
    return "if errorlevel " + std::to_string(level) + " if not errorlevel " + std::to_string(level + 1) + " echo " +
           tag + " errorlevel " + std::to_string(level) + " >> RESULTS.TXT";
}

std::string shipped(const std::string& name) { return std::string(DOS_DIR) + "/" + name; }
std::string probed(const std::string& name) { return std::string(DOS_PROBE_DIR) + "/" + name; }

namespace {

// The run's own settings over the shared ones (DOSBOX_CONF): the mapper, the captures'
// folder, the cycles, the core where the session names one, and the batch as the
// autoexec.
std::string configuration(const DosboxSession& session, const std::string& folder) {
    std::ostringstream conf;
    if (!session.mapper.empty()) conf << "[sdl]\nmapperfile=" << folder << "/mapper.map\n";
    conf << "[dosbox]\ncaptures=" << folder << "/captures\n"
         << "[cpu]\ncycles=fixed " << session.cycles << "\n";
    if (!session.core.empty()) conf << "core=" << session.core << "\n";
    conf << "[autoexec]\nmount c \"" << folder << "/c\"\nc:\n";
    for (const std::string& command : session.commands) conf << command << "\n";
    // Ends DOSBox once the batch is through; without it finish would wait at the prompt until its
    // limit.
    conf << "exit\n";
    return conf.str();
}

}  // namespace

Dosbox::Dosbox(const DosboxSession& session) : folder_(test_support::make_temp_dir()) {
    fs::create_directory(drive());
    fs::create_directory(captures());
    for (const std::string& file : session.files)
        fs::copy_file(file, drive() + "/" + fs::path(file).filename().string());
    if (!session.mapper.empty()) std::ofstream(folder_ + "/mapper.map") << session.mapper;
    const std::string conf_path = folder_ + "/dosbox.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // DOSBox starts.
    std::ofstream(conf_path) << configuration(session, folder_);

    // Line-buffered, so that has_said sees each line as DOSBox writes it. DOSBox keeps
    // its own settings under HOME: a fresh one leaves the user's alone.
    test_support::Child child({"stdbuf", "-oL", "dosbox", "-conf", DOSBOX_CONF, "-conf", conf_path});
    child.set = {{"HOME", folder_}, {"SDL_AUDIODRIVER", "dummy"}};
    if (session.display.empty()) {
        child.set["SDL_VIDEODRIVER"] = "dummy";
    } else {
        child.set["DISPLAY"] = session.display;
    }
    child.stdout_path = folder_ + "/dosbox.out";
    child.stderr_to_stdout = true;
    pid_ = test_support::start(child);
    // Written where the log would be, so a test that prints output() on failure shows the cause.
    if (pid_ < 0)
        std::ofstream(child.stdout_path) << "dosbox could not be started: install it (scripts/install-deps)\n";
}

Dosbox::~Dosbox() {
    // kill with pid -1 would signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder_);
}

bool Dosbox::finish(int timeout_seconds) {
    const int status = test_support::wait_at_most(pid_, std::chrono::seconds(timeout_seconds));
    // The process is gone by now and its number may be reused, so the destructor must not kill it.
    pid_ = -1;
    return status == 0;
}

bool Dosbox::has_said(const std::string& text) const { return output().find(text) != std::string::npos; }

std::string Dosbox::output() const { return test_support::read_file(folder_ + "/dosbox.out"); }

}  // namespace dos_test
