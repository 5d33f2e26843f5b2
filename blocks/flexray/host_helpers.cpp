/*
 * Bridges the plug-in to the host interpreter: values go to it through the global
 * ZelMar_BlockHandle and come back through caller-workspace variables. Host-allocated texts and
 * arrays are held in unique_ptr, so they are released on every path. AskBlockText and
 * GetExecutionSystem keep the same order: hand over the handle, evaluate the statement, read the
 * results, then clear the variables.
 */
#include "host_helpers.h"

#include "quillon/quillon.h"

#include <memory>

void HostTextDeleter::operator()(char* text) const
{
    dqvFree(text);
}

namespace {

// An array the plug-in created, destroyed also when an error ends the call
// on the way.
struct HostArrayDeleter {
    void operator()(dqvArray* array) const { dqvDestroyArray(array); }
};

} // namespace

bool GetCallerString(const char* name, std::string& text)
{
    const dqvArray* value = hvxGetVariable("caller", name);
    if (!value) return false;
    // The host-allocated text is freed when copy leaves scope, after it has been copied into text.
    const HostText copy(dqvArrayToString(value));
    if (!copy) return false;
    text = copy.get();
    return true;
}

bool GetCallerScalar(const char* name, double& value)
{
    const dqvArray* array = hvxGetVariable("caller", name);
    if (!array) return false;
    value = dqvGetScalar(array);
    return true;
}

void HandOverBlockHandle(double handle)
{
    // The scalar is destroyed when the function returns, after hvxPutVariable has used it.
    const std::unique_ptr<dqvArray, HostArrayDeleter> array(dqvCreateDoubleScalar(handle));
    hvxPutVariable("global", "ZelMar_BlockHandle", array.get());
}

namespace {

std::string AskBlockText(double handle, const char* statement, const char* variable, const char* clearing)
{
    std::string result;
    HandOverBlockHandle(handle);
    hvxEvalString(statement);
    // A missing or non-text result leaves result empty; the clearing statement still runs, so the
    // handle global is cleared either way.
    GetCallerString(variable, result);
    hvxEvalString(clearing);
    return result;
}

} // namespace

std::string GetBlockMaskType(double handle)
{
    return AskBlockText(handle,
                        "global ZelMar_BlockHandle;ZelMar_BlockMaskType=get_param(ZelMar_BlockHandle,'MaskType');",
                        "ZelMar_BlockMaskType", "clear global ZelMar_BlockHandle; clear ZelMar_BlockMaskType;");
}

std::string GetBlockName(double handle)
{
    return AskBlockText(handle,
                        "global ZelMar_BlockHandle;ZelMar_BlockPathNameChar=get_param(ZelMar_BlockHandle,'Name');",
                        "ZelMar_BlockPathNameChar",
                        "clear global ZelMar_BlockHandle; clear ZelMar_BlockPathName ZelMar_BlockPathNameChar;");
}

void GetExecutionSystem(double handle, std::string& execSys, std::int32_t& systemType, std::string& error)
{
    // Preset so that this message stays if the script produces no ZelMar_ErrMsg; a script that
    // sets it to empty text clears it.
    error = "Error in execution of eval string: \"zelmar_get_execsys2(ZelMar_BlockHandle)\"!";
    HandOverBlockHandle(handle);
    hvxEvalString("global ZelMar_BlockHandle;[ZelMar_ErrMsg,ZelMar_ExecSys,ZelMar_SysType]="
                  "zelmar_get_execsys2(ZelMar_BlockHandle);");
    std::string sysType;
    GetCallerString("ZelMar_ErrMsg", error);
    GetCallerString("ZelMar_ExecSys", execSys);
    GetCallerString("ZelMar_SysType", sysType);
    hvxEvalString("clear global ZelMar_BlockHandle;clear ZelMar_ExecSys ZelMar_SysType ZelMar_ErrMsg;");

    struct Known {
        const char* text;
        SystemType code;
    };
    // Compared in this order.
    constexpr Known kKnown[] = {{"kel", kSystemKel}, {"host", kSystemHost}, {"opalrt", kSystemOpalrt},
                                {"krt", kSystemKrt}};
    // An unrecognised type, an empty one included, replaces any script error with the unknown-type
    // message; e.g. "kel" gives kSystemKel and keeps the script's error.
    for (const auto& known : kKnown) {
        if (sysType == known.text) {
            systemType = known.code;
            return;
        }
    }
    systemType = kSystemUnknown;
    error = "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";
}
