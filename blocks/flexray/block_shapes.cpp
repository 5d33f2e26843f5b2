/*
 * Holds the helpers the block classes share for sizing and code generation: the sample time, the
 * parameter-count check, the common end of InitializeSizes, reading and converting mask fields,
 * and error reports in a message buffer the caller supplies. The Read and Convert helpers chain
 * through ReadMaskField and OkOrReport. Each returns false right after setting the block's error,
 * so the caller's later steps are skipped. A parameter record is built by reading mask fields into
 * RecordTexts and filling a template's "%{Name}" placeholders through RecordBuilder, which counts
 * text that overflows instead of storing it.
 */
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
    // Every other bit of the flag word is kept; only the two named bits change.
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
    // Only an exact -1.0 means inherited. Any other value, 0 and other negatives included, becomes
    // the sample time with offset 0: 0.1 gives sample time 0.1 and offset 0.0, while -1.0 gives
    // -1.0 and offset 1.0.
    if (x == -1.0) {
        SetInheritedSampleTime(S, 1.0);
    } else {
        SetSampleTime(S, 0, x);
        SetOffsetTime(S, 0, 0.0);
    }
}

bool CheckParamCount(BlockStructure* S, MessageBuffer& buffer)
{
    // The expected count is declared before the actual count is read, so the host learns it is 2
    // even when the check fails.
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
    // RegisterCount runs only on request, and with setModes false the modes count set earlier
    // stays as it was.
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
    // Keeps only the bits inside kFlagEndMask, so bits outside it that were set earlier in sizing
    // are dropped before kFlagEndSet is added.
    SetFlags(S, (GetFlags(S) & kFlagEndMask) | kFlagEndSet);
    SetOptions(S, kBlockOptions);
    if (end.resetSystemType) block.systemType = 0;
}

void FinishSignalSizes(BlockStructure* S)
{
    // The default SizesEnd gives no IWork or RWork elements, no RegisterCount call, and a modes
    // count of 0.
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
    // A placeholder counts only when its bit is in `set`. With set = kNoTransmitFrame |
    // kEmptyLabel, "<No receive frame found>" is treated as an ordinary label.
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
    // The text is cut to leave room for the NUL: a 2000-character text copies 1023 characters and
    // puts the NUL at index 1023.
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
    // vsnprintf cuts longer output at 1023 characters and always writes the NUL.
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
    // The vector is assigned only after a successful read, so on failure `indexes` keeps its
    // earlier contents.
    indexes = std::move(converted);
    return true;
}

const PortSide kInputPorts{SetInputPortCount, SetInputPortWidth, SetInputPortDataType};
const PortSide kOutputPorts{SetOutputPortCount, SetOutputPortWidth, SetOutputPortDataType};

int WriteSignalIndexSettings(BlockStructure* S, std::uint32_t numberOfSignals,
                             const std::vector<std::uint32_t>& indexes)
{
    // The element count is capped by SettingsElementCount, and the data pointer is the vector's
    // own storage.
    return dvsWriteVGNParamSettings(S, 1,
                                    {DVSWRITE_DTYPE_VECTOR, "SignalsIndexes", static_cast<const void*>(indexes.data()),
                                     SettingsElementCount(numberOfSignals, indexes), kInt32});
}

std::string& RecordTexts::operator[](std::string_view name)
{
    auto text = texts_.find(name);
    // find takes the string_view directly because of the std::less<> comparator. An existing text
    // is never replaced, and the returned reference stays valid after later inserts, because
    // std::map nodes do not move.
    if (text == texts_.end()) text = texts_.emplace(name, std::string()).first;
    return text->second;
}

std::string_view RecordTexts::Get(std::string_view name) const
{
    const auto text = texts_.find(name);
    // The view points into the stored string, so it stays valid only while that entry is not
    // changed or removed.
    return text != texts_.end() ? std::string_view(text->second) : std::string_view();
}

bool ReadRecordFields(BlockStructure* S, FieldList fields, RecordTexts& texts, MessageBuffer& buffer)
{
    // texts[name] creates the entry before the read, so a failed read leaves an empty entry for
    // that field.
    for (const char* name : fields)
        if (!ReadMaskField(S, name, texts[name], buffer)) return false;
    return true;
}

namespace {

// A parameter record assembled in the 8192-character record buffer; what
// does not fit is counted, not stored.
class RecordBuilder {
public:
    void Append(std::string_view part)
    {
        // An empty part may have no data at all (a value the record has no text for).
        if (!part.empty() && length_ + part.size() < sizeof record_) {
            std::memcpy(record_ + length_, part.data(), part.size());
            length_ += part.size();
        }
        needed_ += part.size();
    }

    // Appends the record as raw record text, or reports that it is too long
    // in `buffer` and returns 0.
    int Write(BlockStructure* S, MessageBuffer& buffer)
    {
        // A needed_ of 8192 or more means the full record has more than 8191 characters, even if
        // most parts were stored.
        if (needed_ >= sizeof record_) {
            ReportBlockErrorFormat(
                S, buffer, "Parameter record of %llu characters exceeds the %llu characters of the record buffer",
                static_cast<unsigned long long>(needed_), static_cast<unsigned long long>(sizeof record_ - 1));
            return 0;
        }
        // length_ is at most 8191 here, so the NUL always fits.
        record_[length_] = '\0';
        return WriteVgnRecordText(S, record_);
    }

private:
    char record_[kRecordBufferSize];
    std::size_t length_ = 0;
    std::size_t needed_ = 0;  // length of the whole record, also past the buffer
};

} // namespace

int WriteParamRecord(BlockStructure* S, MessageBuffer& buffer, const char* recordTemplate, const RecordTexts& texts)
{
    RecordBuilder record;
    std::string_view rest = recordTemplate;
    // Each pass appends the text before "%{", then the named text, and then moves past the "}".
    // For example, "A %{X} B" with X = "1" gives "A 1 B".
    for (std::size_t mark; (mark = rest.find("%{")) != std::string_view::npos;) {
        const std::size_t close = rest.find('}', mark);
        if (close == std::string_view::npos) break;  // RecordFits refuses such a template
        record.Append(rest.substr(0, mark));
        // A name missing from `texts` gives an empty view, so its placeholder disappears from the
        // record.
        record.Append(texts.Get(rest.substr(mark + 2, close - mark - 2)));
        rest.remove_prefix(close + 1);
    }
    // Appends the text after the last placeholder, or the whole template when it has none.
    record.Append(rest);
    return record.Write(S, buffer);
}

int WriteMaskRecord(BlockStructure* S, const MaskRecord& record, MessageBuffer& buffer)
{
    RecordTexts texts;
    // When any field fails to read, no record is written and 0 is returned, the same value as for
    // a record that is too long.
    if (!ReadRecordFields(S, record.fields, texts, buffer)) return 0;
    return WriteParamRecord(S, buffer, record.recordTemplate, texts);
}
