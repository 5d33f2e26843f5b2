#pragma once

#include <string>
#include <vector>

namespace qrv::cli {

// The program's arguments as UTF-8 text, without the program name. On Windows they are
// read from the wide command line; elsewhere argv is taken as UTF-8 already.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The folder that holds the running executable, as UTF-8 text; throws std::runtime_error
// when the system does not tell.
std::string executable_folder();

}  // namespace qrv::cli
