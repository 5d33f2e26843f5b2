// The shapes the block classes are built from: sample time from the mask,
// the parameter-count test, the common end of InitializeSizes, mask fields
// and their conversions, placeholder labels, check boxes, port sides, block
// errors and the parameter record.
#pragma once

#include "base_fcn.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct BlockStructure;

// A block message: at most 1023 characters and the terminating NUL. The host
// reads it after the operation has returned, so it lives as long as the library.
struct MessageBuffer {
    char text[1024];
};

// Record buffer size: at most 8191 characters of record text and the NUL.
inline constexpr std::size_t kRecordBufferSize = 8192;

inline constexpr std::uint32_t kBlockOptions = 0x00280020;
inline constexpr std::uint32_t kSignalBlockOptions = 0x00080020;
inline constexpr std::uint32_t kTriggerPortFlag = 0x20;

// Inherited sample time: -1.0 at index 0 with `offset`, and in the flag
// word bit 0x1000 cleared, then bit 0x800 set.
void SetInheritedSampleTime(BlockStructure* S, double offset);

// Sample time and offset of index 0 from dialog parameter 1; -1 (inherited)
// gets offset 1.0 and the inherited-sample-time flag bits.
void SampleTimeFromParam(BlockStructure* S);

// Sets 2 expected dialog parameters; reports "2 input args expected, %d
// passed" in `buffer` and returns false for any other count.
bool CheckParamCount(BlockStructure* S, MessageBuffer& buffer);

// What a class declares at the end of a complete InitializeSizes.
struct SizesEnd {
    int iwork = 0;
    int rwork = 0;
    bool registerCount = false;    // RegisterCount(0) when the structure offers it
    bool setModes = true;          // false: the preset modes count stays
    bool resetSystemType = false;  // the object's systemType := 0
};

// Common end of InitializeSizes: states, sample-time count, work vectors,
// modes and zero crossings, parameters 0 and 1 non-tunable, flag word and
// option word 0x00280020.
void FinishSizes(BlockStructure* S, BaseFcn& block, const SizesEnd& end);

// Reduced end of the signal blocks: states, one sample time, no work
// vectors, modes or zero crossings, option word 0x00080020.
void FinishSignalSizes(BlockStructure* S);

// Labels that stand for a frame or PDU the configuration does not provide.
enum Placeholder : unsigned {
    kNoConfigurationData = 1u << 0,  // "<No configuration data found>"
    kNoReceiveFrame = 1u << 1,       // "<No receive frame found>"
    kNoTransmitFrame = 1u << 2,      // "<No transmit frame found>"
    kEmptyLabel = 1u << 3,           // "<>"
};

// Whether `label` equals one of the placeholders in `set`, byte for byte.
bool IsPlaceholderLabel(const std::string& label, unsigned set);

// The host asks for sizes only (simulation mode 1).
bool IsSizesCallOnly(const BlockStructure* S);

// A check box is on exactly when its text is "on".
bool IsOn(const std::string& text);

// Whether dialog parameter 0 holds data.
bool HasMaskData(const BlockStructure* S);

// Copies `text` as plain text (cut after 1023 characters) into `buffer` and
// sets it as the block's error.
void ReportBlockError(BlockStructure* S, char (&buffer)[1024], std::string_view text);
void ReportBlockError(BlockStructure* S, MessageBuffer& buffer, std::string_view text);

// True when `error` is empty; otherwise reports it in `buffer` and returns
// false.
bool OkOrReport(BlockStructure* S, const std::string& error, MessageBuffer& buffer);

// Formats a message of the class into `buffer` (cut after 1023 characters)
// and sets it as the block's error.
void ReportBlockErrorFormat(BlockStructure* S, MessageBuffer& buffer, const char* format, ...)
#if defined(__MINGW32__)
    // mingw's C++ printf family is its C99 one (with %zu), not the system's.
    __attribute__((format(gnu_printf, 3, 4)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Reads one mask field; a lookup failure is reported in `buffer`.
bool ReadMaskField(BlockStructure* S, const char* name, std::string& value, MessageBuffer& buffer);

// A class's record fields: the names of the mask fields it reads at code
// generation, in reading order.
struct FieldList {
    const char* const* names;
    std::size_t count;

    template <std::size_t N>
    constexpr FieldList(const char* const (&fields)[N]) : names(fields), count(N)
    {
    }
    constexpr const char* const* begin() const { return names; }
    constexpr const char* const* end() const { return names + count; }
};

// A class's parameter record: the mask fields it reads at code generation,
// in reading order, and the template they fill (see WriteParamRecord).
struct MaskRecord {
    FieldList fields;
    const char* recordTemplate;
};

// The texts of a parameter record by name: the mask fields a class has read
// and the values it sets itself.
class RecordTexts {
public:
    // The text under `name`; an empty one is added when there is none.
    std::string& operator[](std::string_view name);
    // The text under `name`; empty when there is none.
    std::string_view Get(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// Reads the fields one at a time in list order into `texts`. The first
// lookup failure is reported in `buffer` and ends the reading: the fields
// after it are not read. Returns whether every field was read.
bool ReadRecordFields(BlockStructure* S, FieldList fields, RecordTexts& texts, MessageBuffer& buffer);

// Reads label field `name` into `label`. False after a lookup error,
// reported in `buffer`, and, without an error, for a label that is one of the
// placeholders in `set`: sizing stops there.
bool ReadLabelField(BlockStructure* S, const char* name, unsigned set, std::string& label, MessageBuffer& buffer);

// Converts `text` with ToUint32 into `value`. A conversion error is reported
// in `buffer`; `value` is set only on success.
bool ConvertUint32(BlockStructure* S, const std::string& text, std::uint32_t& value, MessageBuffer& buffer);

// Reads field `name` into `text` and converts it with ToUint32 into `value`.
// A lookup or conversion error is reported in `buffer`; `value` is set only
// on success.
bool ReadUint32Field(BlockStructure* S, const char* name, std::string& text, std::uint32_t& value,
                     MessageBuffer& buffer);

// Reads field `name` into `text` and converts it with ToUint32Vector into
// `values`, which starts empty. Errors as above.
bool ReadUint32ListField(BlockStructure* S, const char* name, std::string& text,
                         std::vector<std::uint32_t>& values, MessageBuffer& buffer);

// Reads "SignalsDTypes" into `text` and converts it into `types`. False
// after an error reported in `buffer`.
bool ReadSignalDataTypes(BlockStructure* S, std::string& text, std::vector<std::int32_t>& types,
                         MessageBuffer& buffer);

// Reads and converts "SignalsIndexes"; `indexes` takes the new vector only
// on success. False after an error reported in `buffer`.
bool ReadSignalIndexes(BlockStructure* S, std::vector<std::uint32_t>& indexes, MessageBuffer& buffer);

// The port operations of one side of a block.
struct PortSide {
    bool (*setCount)(BlockStructure*, int);
    void (*setWidth)(BlockStructure*, int, int);
    void (*setDataType)(BlockStructure*, int, int);
};
extern const PortSide kInputPorts;
extern const PortSide kOutputPorts;

// Element count of a per-signal vector in the parameter settings: the stored
// signal count, but never more than the vector holds, so a vector left
// shorter by an earlier sizing goes out with its own length and the writer
// never reads past its end.
template <class T>
int SettingsElementCount(std::uint32_t numberOfSignals, const std::vector<T>& values)
{
    const std::size_t count = std::min<std::size_t>(numberOfSignals, values.size());
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

// The "KFcnParamSettings {" record with the block's signal indexes
// ("SignalsIndexes", int32 vector); returns the writer's result.
int WriteSignalIndexSettings(BlockStructure* S, std::uint32_t numberOfSignals,
                             const std::vector<std::uint32_t>& indexes);

// Fills each "%{Name}" of `recordTemplate` with the text under Name,
// unchanged, into the 8192-character record buffer and appends it as raw
// record text. Returns what the append returned. A record longer than 8191
// characters is not written: the error is reported in `buffer` and 0
// returned.
int WriteParamRecord(BlockStructure* S, MessageBuffer& buffer, const char* recordTemplate, const RecordTexts& texts);

// Reads the record's fields with ReadRecordFields and writes it with
// WriteParamRecord. Returns 0 when a field was missing, else what
// WriteParamRecord returned.
int WriteMaskRecord(BlockStructure* S, const MaskRecord& record, MessageBuffer& buffer);

// Whether a record's template and fields fit each other: every "%{Name}" of
// the template is closed and names one of the fields or of `added` (the
// values a class sets itself), and every field fills a placeholder. For a
// static_assert beside each record.
constexpr bool RecordFits(const MaskRecord& record, std::initializer_list<std::string_view> added = {})
{
    const FieldList fields = record.fields;
    const std::string_view recordTemplate = record.recordTemplate;
    // The name of each placeholder in turn, as long as `visit` returns true;
    // false as soon as one is not closed or `visit` returns false.
    auto everyPlaceholder = [&](auto visit) {
        for (std::size_t at = 0; (at = recordTemplate.find("%{", at)) != std::string_view::npos; at += 2) {
            const std::size_t close = recordTemplate.find('}', at);
            if (close == std::string_view::npos || !visit(recordTemplate.substr(at + 2, close - at - 2)))
                return false;
        }
        return true;
    };
    auto inList = [](std::string_view name, auto&& list) {
        for (std::string_view entry : list)
            if (name == entry) return true;
        return false;
    };
    if (!everyPlaceholder([&](std::string_view name) { return inList(name, fields) || inList(name, added); }))
        return false;
    for (const char* field : fields)
        if (everyPlaceholder([&](std::string_view name) { return name != field; })) return false;
    return true;
}

// Base of the block classes: empty run-time operations, the sample time
// from the mask, and the class's two message buffers.
template <class Derived>
class BlockClass : public BaseFcn {
public:
    void InitializeSampleTimes(BlockStructure* S) override { SampleTimeFromParam(S); }
    void OnHostSystem(BlockStructure*) override {}
    void Start(BlockStructure*) override {}
    void Outputs(BlockStructure*, int) override {}
    void Reserved1() override {}
    void Reserved2() override {}

protected:
    // Messages of InitializeSizes and of WriteVgnParameters, shared by all
    // blocks of the class.
    static inline MessageBuffer sizesMessage{};
    static inline MessageBuffer vgnMessage{};
};

// Base of the block classes whose code generation writes their parameter
// record and nothing else; the writer's result is not used.
template <class Derived, const MaskRecord& Record>
class RecordOnlyBlock : public BlockClass<Derived> {
public:
    void WriteVgnParameters(BlockStructure* S) override { WriteMaskRecord(S, Record, this->vgnMessage); }
};
