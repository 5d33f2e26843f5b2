#pragma once

// Starting programs from tests: one run to completion with its output captured, or a
// program in the background (such as qrv-instance) that is killed when the test ends.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qrv::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int exit_code = -1;  // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// Where a run's standard error goes: a file of its own (ProcessResult::err), or the same
// file as standard output, so that ProcessResult::out holds both in the order written.
enum class ErrorOutput { Separate, WithOutput };

// Runs program with args, standard input empty, until it ends; kills it after limit and
// then reports exit code -1.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::seconds limit = std::chrono::seconds(60),
                          ErrorOutput error_output = ErrorOutput::Separate);

// A program running in the background with its output in files; killed when destroyed.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // True while the program has not ended.
    bool running();
    // Kills the program (if it still runs) and waits for its end.
    void stop();
    // What the program wrote to its error stream so far.
    std::string error_output() const;

#ifndef _WIN32
    // Sends the signal `number` to the running program.
    void send_signal(int number) const;
    // Waits for the program's end and gives its exit code (128 + signal number when a
    // signal ended it); kills it after limit and then gives -1.
    int wait(std::chrono::milliseconds limit);
#endif

#ifdef __linux__
    // Caps the descriptors that the running program may hold open (its RLIMIT_NOFILE);
    // throws std::runtime_error when the system refuses.
    void limit_descriptors(unsigned count) const;
    // The processor time, user and system, that the program has used so far.
    std::chrono::milliseconds processor_time() const;
    // The numbers of the descriptors that the program holds open now.
    std::vector<int> open_descriptors() const;
#endif

private:
    TempFolder folder_;
#ifdef _WIN32
    void* process_ = nullptr;
#else
    long pid_ = -1;
#endif
};

// qrv-instance started on a free loopback port with the given options; stopped when destroyed.
class InstanceProcess {
public:
    // Throws std::runtime_error when the instance does not report its port within 20 seconds.
    InstanceProcess(const std::string& program, std::vector<std::string> options);

    unsigned short port() const { return port_; }
    // "127.0.0.1:PORT"
    std::string address() const;
    // Ends the instance; its port then refuses connections.
    void stop() { process_.stop(); }
    const BackgroundProcess& process() const { return process_; }

private:
    TempFolder folder_;
    BackgroundProcess process_;
    unsigned short port_ = 0;
};

}  // namespace qrv::test
