#include "block_shapes.h"

#include "dravent/block_structure.h"
#include "mask_values.h"
#include "quillon/quillon.h"
#include "record_writers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kFlagInheritedSampleTimeClear = 0x1000;
constexpr std::uint32_t kFlagInheritedSampleTimeSet = 0x800;
constexpr std::uint32_t kFlagEndMask = 0xFF97FFFF;
constexpr std::uint32_t kFlagEndSet = 0x00100000;

} // namespace

void SetInheritedSampleTime(BlockStructure* S, double offset)
{
    SetSampleTime(S, 0, -1.0);
    SetOffsetTime(S, 0, offset);
    SetFlags(S, (GetFlags(S) & ~kFlagInheritedSampleTimeClear) | kFlagInheritedSampleTimeSet);
}

void SampleTimeFromParam(BlockStructure* S)
{
    // A sample time that is no real double with a first element is refused
    // rather than read.
    const dqvArray* param = GetDialogParam(S, 1);
    if (!param || dqvGetClassID(param) != dqvDOUBLE_CLASS || !param->get_pdata()) {
        SetErrorStatus(S, "Invalid sample time: dialog parameter 2 must hold a real double value");
        return;
    }
    const double x = *static_cast<const double*>(param->get_pdata());
    if (x == -1.0) {
        SetInheritedSampleTime(S, 1.0);
    } else {
        SetSampleTime(S, 0, x);
        SetOffsetTime(S, 0, 0.0);
    }
}

bool CheckParamCount(BlockStructure* S, MessageBuffer& buffer)
{
    SetNumExpectedParams(S, 2);
    const int n = GetNumDialogParams(S);
    if (n == 2) return true;
    ReportBlockErrorFormat(S, buffer, "2 input args expected, %d passed", n);
    return false;
}

namespace {

// The state, sample-time and work-vector counts both sizing ends declare.
void SetCounts(BlockStructure* S, const SizesEnd& end)
{
    SetNumContStates(S, 0);
    SetNumDiscStates(S, 0);
    SetNumSampleTimes(S, 1);
    SetNumIWork(S, end.iwork);
    SetNumRWork(S, end.rwork);
    SetNumPWork(S, 0);
    if (end.registerCount) RegisterCount(S, 0);
    if (end.setModes) SetNumModes(S, 0);
    SetNumNonsampledZCs(S, 0);
}

} // namespace

void FinishSizes(BlockStructure* S, BaseFcn& block, const SizesEnd& end)
{
    SetCounts(S, end);
    SetDialogParamTunable(S, 0, false);
    SetDialogParamTunable(S, 1, false);
    SetFlags(S, (GetFlags(S) & kFlagEndMask) | kFlagEndSet);
    SetOptions(S, kBlockOptions);
    if (end.resetSystemType) block.systemType = 0;
}

void FinishSignalSizes(BlockStructure* S)
{
    SetCounts(S, SizesEnd{});
    SetOptions(S, kSignalBlockOptions);
}

bool IsPlaceholderLabel(const std::string& label, unsigned set)
{
    struct Entry {
        Placeholder which;
        const char* text;
    };
    constexpr Entry kPlaceholders[] = {
        {kNoConfigurationData, "<No configuration data found>"},
        {kNoReceiveFrame, "<No receive frame found>"},
        {kNoTransmitFrame, "<No transmit frame found>"},
        {kEmptyLabel, "<>"},
    };
    return std::any_of(std::begin(kPlaceholders), std::end(kPlaceholders),
                       [&](const Entry& e) { return (set & e.which) && label == e.text; });
}

bool IsSizesCallOnly(const BlockStructure* S)
{
    return GetSimulationMode(S) == 1;
}

bool IsOn(const std::string& text)
{
    return text == "on";
}

bool HasMaskData(const BlockStructure* S)
{
    const dqvArray* mask = GetDialogParam(S, 0);
    return mask && mask->get_pdata();
}

void ReportBlockError(BlockStructure* S, char (&buffer)[1024], std::string_view text)
{
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    SetErrorStatus(S, buffer);
}

void ReportBlockError(BlockStructure* S, MessageBuffer& buffer, std::string_view text)
{
    ReportBlockError(S, buffer.text, text);
}

bool OkOrReport(BlockStructure* S, const std::string& error, MessageBuffer& buffer)
{
    if (error.empty()) return true;
    ReportBlockError(S, buffer, error);
    return false;
}

void ReportBlockErrorFormat(BlockStructure* S, MessageBuffer& buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.text, sizeof buffer.text, format, args);
    va_end(args);
    SetErrorStatus(S, buffer.text);
}

bool ReadMaskField(BlockStructure* S, const char* name, std::string& value, MessageBuffer& buffer)
{
    std::string error;
    GetMaskField(S, name, value, error);
    return OkOrReport(S, error, buffer);
}

bool ReadLabelField(BlockStructure* S, const char* name, unsigned set, std::string& label, MessageBuffer& buffer)
{
    return ReadMaskField(S, name, label, buffer) && !IsPlaceholderLabel(label, set);
}

bool ConvertUint32(BlockStructure* S, const std::string& text, std::uint32_t& value, MessageBuffer& buffer)
{
    std::string error;
    ToUint32(text, value, error);
    return OkOrReport(S, error, buffer);
}

bool ReadUint32Field(BlockStructure* S, const char* name, std::string& text, std::uint32_t& value,
                     MessageBuffer& buffer)
{
    return ReadMaskField(S, name, text, buffer) && ConvertUint32(S, text, value, buffer);
}

bool ReadUint32ListField(BlockStructure* S, const char* name, std::string& text,
                         std::vector<std::uint32_t>& values, MessageBuffer& buffer)
{
    values.clear();
    if (!ReadMaskField(S, name, text, buffer)) return false;
    std::string error;
    ToUint32Vector(text, values, error);
    return OkOrReport(S, error, buffer);
}

bool ReadSignalDataTypes(BlockStructure* S, std::string& text, std::vector<std::int32_t>& types,
                         MessageBuffer& buffer)
{
    if (!ReadMaskField(S, "SignalsDTypes", text, buffer)) return false;
    std::string error;
    DataTypeListFromNames(text, types, error);
    return OkOrReport(S, error, buffer);
}

bool ReadSignalIndexes(BlockStructure* S, std::vector<std::uint32_t>& indexes, MessageBuffer& buffer)
{
    std::string text;
    std::vector<std::uint32_t> converted;
    if (!ReadUint32ListField(S, "SignalsIndexes", text, converted, buffer)) return false;
    indexes = std::move(converted);
    return true;
}

const PortSide kInputPorts{SetInputPortCount, SetInputPortWidth, SetInputPortDataType};
const PortSide kOutputPorts{SetOutputPortCount, SetOutputPortWidth, SetOutputPortDataType};

int WriteSignalIndexSettings(BlockStructure* S, std::uint32_t numberOfSignals,
                             const std::vector<std::uint32_t>& indexes)
{
    return dvsWriteVGNParamSettings(S, 1,
                                    {DVSWRITE_DTYPE_VECTOR, "SignalsIndexes", static_cast<const void*>(indexes.data()),
                                     SettingsElementCount(numberOfSignals, indexes), kInt32});
}

int WriteParamRecord(BlockStructure* S, MessageBuffer& buffer, const char* recordTemplate,
                     std::initializer_list<std::string_view> values)
{
    char record[kRecordBufferSize];
    std::size_t length = 0;
    std::size_t needed = 0;  // length of the whole record, also past the buffer
    auto append = [&](std::string_view part) {
        if (length + part.size() < sizeof record) {
            std::memcpy(record + length, part.data(), part.size());
            length += part.size();
        }
        needed += part.size();
    };

    const auto* value = values.begin();
    std::string_view rest = recordTemplate;
    for (std::size_t mark; (mark = rest.find("%s")) != std::string_view::npos;) {
        append(rest.substr(0, mark));
        // A placeholder without a value stays empty.
        append(value != values.end() ? *value++ : std::string_view{});
        rest.remove_prefix(mark + 2);
    }
    append(rest);

    if (needed >= sizeof record) {
        ReportBlockErrorFormat(S, buffer,
                               "Parameter record of %llu characters exceeds the %llu characters of the record buffer",
                               static_cast<unsigned long long>(needed),
                               static_cast<unsigned long long>(sizeof record - 1));
        return 0;
    }
    record[length] = '\0';
    return WriteVgnRecordText(S, record);
}
