/*
 * Starts child programs for tests with standard input empty and standard output and error sent to
 * files in a fresh temporary folder, using CreateProcessW on Windows and posix_spawn elsewhere.
 * run_process spawns a program, waits up to a limit, then reads the files back before its folder
 * is removed. BackgroundProcess keeps the process handle or pid together with its own TempFolder.
 * Once the child is reaped it clears the handle or sets the pid to -1, so later stop, wait or
 * signal calls know there is nothing left. InstanceProcess adds port options and polls the port
 * file the program writes until it ends in a newline.
 */
#include "process.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "vku/i18n/i18n.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace qrv::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A file that is missing or cannot be opened yields an empty string rather than an error;
// InstanceProcess relies on this while the port file does not exist yet.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

#ifdef _WIN32

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& arg)
{
    // Arguments without blanks, tabs, newlines or quotes pass as they are; the empty argument must
    // be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t ch : arg) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote, so the text a,
        // backslash, quote, b becomes "a\\\"b"; backslashes anywhere else stay literal.
        text.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += ch;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

HANDLE open_for_child(const std::filesystem::path& path, bool write)
{
    // The handle is made inheritable so that CreateProcessW, called with inheritance on, hands it
    // to the child.
    SECURITY_ATTRIBUTES inherit{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
    // CREATE_ALWAYS truncates an earlier output file, and the share flags let the test read the
    // files while the child still holds them.
    const HANDLE handle = CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return handle;
}

// Starts program with its standard output in out and its error in err; when err is out,
// both streams share the one file.
HANDLE spawn(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& out,
             const std::filesystem::path& err)
{
    std::wstring command = quoted(vku::i18n::utf8_to_ustring(program));
    for (const std::string& arg : args) {
        command += L" " + quoted(vku::i18n::utf8_to_ustring(arg));
    }
    // The NUL device gives the child an empty standard input.
    const HANDLE in_handle = open_for_child("NUL", false);
    const HANDLE out_handle = open_for_child(out, true);
    HANDLE err_handle = out_handle;
    if (err != out) {
        err_handle = open_for_child(err, true);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_handle;
    startup.hStdOutput = out_handle;
    startup.hStdError = err_handle;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &info);
    // The parent closes its copies right after CreateProcessW, whether or not it succeeded; the
    // child keeps its own inherited copies.
    CloseHandle(in_handle);
    CloseHandle(out_handle);
    if (err_handle != out_handle) {
        CloseHandle(err_handle);
    }
    if (!started) {
        throw std::runtime_error("cannot start " + program);
    }
    // Only the process handle is waited on, so the thread handle is closed at once.
    CloseHandle(info.hThread);
    return info.hProcess;
}

#else

// Starts program with its standard output in out and its error in err; when err is out,
// both streams share the one file.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& out,
            const std::filesystem::path& err)
{
    // The argv pointers point into program and args, which outlive the posix_spawn call; argv[0]
    // is the program itself and the list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child before exec: descriptor 0 reads /dev/null and descriptor 1
    // opens out, truncated.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err == out) {
        // Duplicating 1 onto 2 makes both streams share one open file and offset, so their writes
        // interleave in the order made.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    // posix_spawn takes program as a path without searching PATH; the child inherits this
    // process's environment.
    const int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    return pid;
}

// The exit code once the process has ended, or -2 while it runs.
int poll_exit(pid_t pid)
{
    int status = 0;
    // Any result other than pid, such as 0 while the child still runs, gives -2. A child can be
    // reaped only once, so callers forget the pid after a real exit code.
    if (waitpid(pid, &status, WNOHANG) != pid) {
        return -2;
    }
    // A child ended by a signal reports 128 plus its number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif

}  // namespace

TempFolder::TempFolder()
{
    // The process-wide counter keeps candidate names apart even if random_device repeats a value.
    // create_directory returns false when the name already exists, which leads to up to 100
    // retries.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("qrv-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing; files that cannot be removed are
    // left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::seconds limit, ErrorOutput error_output)
{
    TempFolder folder;
    const auto out = folder.path() / "out";
    // Giving err the same path as out is what makes spawn share one file for both streams.
    const auto err = error_output == ErrorOutput::WithOutput ? out : folder.path() / "err";
    ProcessResult result;
    // Start is taken before the spawn, so elapsed includes the child's start-up.
    const auto start = Clock::now();
#ifdef _WIN32
    const HANDLE process = spawn(program, args, out, err);
    // The default limit of 60 s waits 60000 ms.
    const auto limit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    if (WaitForSingleObject(process, static_cast<DWORD>(limit_ms)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        result.exit_code = static_cast<int>(code);
    } else {
        // After a timeout the exit code keeps ProcessResult's default of -1. The wait after
        // TerminateProcess ensures the child has ended before its files are read and the folder is
        // removed.
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
#else
    const pid_t pid = spawn(program, args, out, err);
    // The loop polls every 10 ms, so a run may overshoot limit by about one interval before the
    // child is killed with SIGKILL. It is then reaped, leaving no zombie.
    while ((result.exit_code = poll_exit(pid)) == -2) {
        if (Clock::now() - start > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            result.exit_code = -1;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
#endif
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    result.out = read_file(out);
    // With WithOutput, result.err stays empty because the error text already sits in out.
    if (error_output == ErrorOutput::Separate) {
        result.err = read_file(err);
    }
    return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args)
{
#ifdef _WIN32
    // folder_ is built before the constructor body runs, so its path exists when the child opens
    // its files there.
    process_ = spawn(program, args, folder_.path() / "out", folder_.path() / "err");
#else
    pid_ = spawn(program, args, folder_.path() / "out", folder_.path() / "err");
#endif
}

BackgroundProcess::~BackgroundProcess()
{
    stop();
}

// On POSIX, the call that first sees the end reaps the child and sets pid_ to -1, which loses its
// exit code; a later wait then throws.
bool BackgroundProcess::running()
{
#ifdef _WIN32
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
#else
    if (pid_ < 0) {
        return false;
    }
    if (poll_exit(static_cast<pid_t>(pid_)) == -2) {
        return true;
    }
    pid_ = -1;
    return false;
#endif
}

// Repeated calls do nothing after the first call. The child is killed and reaped before the
// destructor's folder_ removal deletes its files.
void BackgroundProcess::stop()
{
#ifdef _WIN32
    if (process_ != nullptr) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
        process_ = nullptr;
    }
#else
    if (pid_ >= 0) {
        kill(static_cast<pid_t>(pid_), SIGKILL);
        waitpid(static_cast<pid_t>(pid_), nullptr, 0);
        pid_ = -1;
    }
#endif
}

std::string BackgroundProcess::error_output() const
{
    return read_file(folder_.path() / "err");
}

#ifndef _WIN32

void BackgroundProcess::send_signal(int number) const
{
    // The call throws both when the child has already been reaped and when kill itself fails.
    if (pid_ < 0 || kill(static_cast<pid_t>(pid_), number) != 0) {
        throw std::runtime_error("cannot signal the program");
    }
}

int BackgroundProcess::wait(std::chrono::milliseconds limit)
{
    if (pid_ < 0) {
        throw std::runtime_error("the program has already ended");
    }
    const auto deadline = Clock::now() + limit;
    int code = -2;
    // The loop polls every millisecond. On timeout, stop kills and reaps the child and -1 is
    // returned.
    while ((code = poll_exit(static_cast<pid_t>(pid_))) == -2) {
        if (Clock::now() > deadline) {
            stop();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = -1;
    return code;
}

#endif

#ifdef __linux__

void BackgroundProcess::limit_descriptors(unsigned count) const
{
    // The soft and hard limits are both set to count.
    const rlimit limit{count, count};
    if (pid_ < 0 || prlimit(static_cast<pid_t>(pid_), RLIMIT_NOFILE, &limit, nullptr) != 0) {
        throw std::runtime_error("cannot limit the descriptors of the program");
    }
}

std::chrono::milliseconds BackgroundProcess::processor_time() const
{
    // Fields 14 and 15 of /proc/PID/stat, in clock ticks; the second field, the program's
    // name in parentheses, may itself hold blanks and parentheses.
    const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
    // Cutting at the last ')' skips a name that may contain parentheses, so the stream starts at
    // field 3. The loop then skips fields 3 through 13 before user and system are read.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) {
        fields >> skipped;
    }
    long long user = 0;
    long long system = 0;
    if (!(fields >> user >> system)) {
        throw std::runtime_error("cannot read the processor time of the program");
    }
    // The time is multiplied before dividing, so 250 ticks at 100 ticks per second give 2500 ms.
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

std::vector<int> BackgroundProcess::open_descriptors() const
{
    std::vector<int> numbers;
    // Each entry's name is a descriptor number; the throwing directory_iterator fails when the
    // process no longer exists.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd")) {
        numbers.push_back(std::stoi(entry.path().filename().string()));
    }
    return numbers;
}

#endif

// folder_ is declared before process_, so it is built first and the lambda can put its port-file
// path into the options. The options are a copy taken by value, extended before the
// BackgroundProcess starts.
InstanceProcess::InstanceProcess(const std::string& program, std::vector<std::string> options)
    : process_(program, [&] {
          options.insert(options.end(), {"--port", "0", "--port-file", (folder_.path() / "port").string(),
                                         "--lifetime", "120"});
          return options;
      }())
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        const std::string text = read_file(folder_.path() / "port");
        // The trailing newline shows that the file is complete, so a number still being written is
        // not parsed; "40123\n" gives port 40123.
        if (!text.empty() && text.back() == '\n') {
            port_ = static_cast<unsigned short>(std::stoul(text));
            return;
        }
        // When the child ends before reporting, its error output goes into the exception text.
        if (!process_.running()) {
            throw std::runtime_error("qrv-instance ended early: " + process_.error_output());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    throw std::runtime_error("qrv-instance did not report its port");
}

std::string InstanceProcess::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

}  // namespace qrv::test
