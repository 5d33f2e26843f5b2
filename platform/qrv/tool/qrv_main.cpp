// qrv: the command-line tool. It loads qrv_support_info_impl from its own folder and calls
// the library's exports by name.
//   qrv support-info [ARGS...]   the support report of the instance named by "-C ADDRESS"
//                                in ARGS (default 127.0.0.1:7411); ARGS go to the library
//                                unchanged, and the exit status is its result (2 when the
//                                library fails without a result)
//   qrv client-info              the client facts and the library's version and build date
//   qrv --help, qrv -h           the usage, on standard output

#include "command_line.hpp"
#include "shared_library.hpp"

#include "kzq/io/uostream.hpp"
#include "qrv/support_info_exports.hpp"
#include "vku/i18n/i18n.hpp"
#include "vku/instance/controller.hpp"

#include <deque>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace {

namespace exports = qrv::support_info_exports;

const char* const kUsage =
    "usage: qrv support-info [-C ADDRESS] [--timeout DURATION] [ARGS...]\n"
    "       qrv client-info\n";

// The instance asked when no "-C ADDRESS" is given.
const char* const kDefaultAddress = "127.0.0.1:7411";
// The version of the installed instance, answered while no instance runs.
const char* const kInstalledInstanceVersion = "4.7.0.0";

constexpr int kToolFailure = 2;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string library_path()
{
    return qrv::cli::executable_folder() + "/" + exports::kLibraryFile;
}

// The value after the first "-C" of args, or the default address.
std::string instance_address(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-C") {
            if (i + 1 == args.size()) {
                throw UsageError("-C needs an instance address");
            }
            return args[i + 1];
        }
    }
    return kDefaultAddress;
}

int support_info_command(const std::vector<std::string>& args)
{
    vku::instance::Controller controller(instance_address(args),
                                         vku::util::VersionNumber::parse(kInstalledInstanceVersion));
    const qrv::SharedLibrary library(library_path());
    const auto run = library.function<exports::MainFunction>(exports::kMainSymbol);

    std::deque<std::wstring> wide_args;
    for (const std::string& arg : args) {
        wide_args.push_back(vku::i18n::utf8_to_ustring(arg));
    }
    const kzq::filesystem::wpath root(vku::i18n::utf8_to_ustring(qrv::cli::executable_folder()));

    kzq::io::utf8_output_buffer out_buffer(std::cout.rdbuf());
    kzq::io::utf8_output_buffer err_buffer(std::cerr.rdbuf());
    kzq::io::uostream out(&out_buffer);
    kzq::io::uostream err(&err_buffer);
    try {
        return run(root, controller, std::cin, out, err, std::move(wide_args));
    } catch (const std::exception& e) {
        out.flush();
        err << L"qrv: support-info failed: " << vku::i18n::utf8_to_ustring(e.what()) << std::endl;
    } catch (...) {
        out.flush();
        err << L"qrv: support-info failed with an unknown error" << std::endl;
    }
    return kToolFailure;
}

int client_info_command()
{
    const qrv::SharedLibrary library(library_path());
    const auto support_info = library.function<exports::SupportInfoFunction>(exports::kSupportInfoSymbol);
    const auto text_of = [&library](const char* name) {
        const char* text = *static_cast<const char* const*>(library.symbol(name));
        return std::string(text != nullptr ? text : "");
    };
    std::cout << support_info();
    std::cout << "Library Version:            " << text_of(exports::kVersionSymbol) << '\n';
    std::cout << "Library Build Date:         " << text_of(exports::kBuildDateSymbol) << '\n';
    std::cout.flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The text is UTF-8 with line feeds; pass it on unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    try {
        const std::vector<std::string> args = qrv::cli::utf8_arguments(argc, argv);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (!args.empty() && args[0] == "support-info") {
            return support_info_command(std::vector<std::string>(args.begin() + 1, args.end()));
        }
        if (args.size() == 1 && args[0] == "client-info") {
            return client_info_command();
        }
        throw UsageError(args.empty() ? "no command given" : "unknown command or arguments: " + args[0]);
    } catch (const UsageError& e) {
        std::cerr << "qrv: " << e.what() << "\n" << kUsage;
    } catch (const std::exception& e) {
        std::cerr << "qrv: " << e.what() << "\n";
    }
    return kToolFailure;
}
