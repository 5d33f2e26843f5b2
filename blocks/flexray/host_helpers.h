// What the plug-in learns about a block by evaluating host-language
// statements: its mask type, its name and its execution system. Each helper
// hands the block handle over in the global "ZelMar_BlockHandle", evaluates
// one fixed statement, reads the results from the caller workspace and
// clears every variable it used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The system a block runs on, from the script's system-type text.
enum SystemType : std::int32_t {
    kSystemUnknown = 0,
    kSystemHost = 1,
    kSystemKel = 2,
    kSystemOpalrt = 3,
    kSystemKrt = 4,
};

// A text the host handed out (dqvArrayToString), freed with dqvFree when it
// goes out of scope, also when an error ends the call on the way.
struct HostTextDeleter {
    void operator()(char* text) const;
};
using HostText = std::unique_ptr<char, HostTextDeleter>;

// Caller-workspace variable as text. False, with `text` unchanged, when the
// variable is absent or holds no text.
bool GetCallerString(const char* name, std::string& text);

// Caller-workspace variable as a number. False, with `value` unchanged, when
// the variable is absent.
bool GetCallerScalar(const char* name, double& value);

// Stores the handle in the global "ZelMar_BlockHandle".
void HandOverBlockHandle(double handle);

// The block's mask type; empty when the host gave none.
std::string GetBlockMaskType(double handle);

// The block's name; empty when the host gave none.
std::string GetBlockName(double handle);

// Asks the blockset's script for the block's execution system. `error` is
// empty exactly when the block may go on.
void GetExecutionSystem(double handle, std::string& execSys, std::int32_t& systemType, std::string& error);
