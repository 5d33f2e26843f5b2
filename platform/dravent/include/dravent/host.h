// The simulation host's own side: host block structures for one block each,
// the code-generation sink behind their writers, and the calls of a
// K-function entry as the host makes them. Used by the driver and the tests.
#pragma once

#include "dravent/block_structure.h"
#include "quillon/host.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravent {

inline constexpr const char* kPluginName = "zelmar_blocks";
inline constexpr double kStructureVersion = 8480229.0;
// Attribute word of a new dialog parameter: tunable.
inline constexpr std::uint32_t kDialogParamTunable = 0x6;

// One write of the code generator, as the sink keeps it.
struct Record {
    enum class Kind { Text, Value, Parameter };
    Kind kind = Kind::Text;
    std::string text;                 // Text records
    int code = 0;                     // Value and Parameter records
    std::string name;
    std::string tag;                  // Parameter records
    int dataType = 0;
    int rows = 0;
    int cols = 0;
    std::vector<std::string> texts;   // codes 0 to 2: the text(s)
    std::vector<double> numbers;      // other codes: elements read as dataType, column-major
    std::vector<double> secondPart;   // codes 9, 10 when the second part is present
    bool hasSecondPart = false;       // codes 9, 10: the second part was given
};

struct HostBlockOptions {
    double handle = 0.0;
    std::string path = "model/block";
    std::string structureName = kPluginName;   // the K-function name it carries
    int simulationMode = 0;                    // 1: sizes call only
    bool genericFunction = true;               // offers the handle query and code 280
    bool registerCount = true;                 // offers the further count registration
    bool acceptRecords = true;                 // false: the text writer refuses (returns 0)
    bool hostEntry = true;
    int maxPortCount = 65536;                  // larger (or negative) port counts are refused with a host error
    // The answers of chosen writes, by number: the block's writes of every
    // kind counted from 1. A write not named answers as above; a write is
    // recorded unless it answers 0.
    std::map<long long, int> writeResults;
    // Dialog parameters; the block takes ownership.
    std::vector<dqvArray*> dialogParams;
};

// A host block structure: new port records start unset (width -1, data type
// -1, no feedthrough, flags 0), dialog parameters carry attribute words, the
// sample-time arrays hold one entry each (sample time unset: NaN marker kept
// in `sampleTimeSet`).
class HostBlock {
public:
    explicit HostBlock(HostBlockOptions options);
    ~HostBlock();
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    BlockStructure* S();
    const BlockStructure* S() const;
    const HostBlockOptions& options() const;

    // The 3x1 double array that points the entry at this structure.
    const dqvArray* StructureReference() const;

    const std::vector<Record>& Records() const;
    // The port records the count registrations made (the structure points at them).
    const std::vector<InputPortRecord>& InputPorts() const;
    const std::vector<OutputPortRecord>& OutputPorts() const;
    // Values passed to the count registration, in call order.
    const std::vector<int>& RegisterCountCalls() const;
    // Generic-function calls other than the handle query: (code, argument).
    const std::vector<std::pair<int, int>>& GenericCalls() const;
    bool SampleTimeSet() const;
    bool OffsetTimeSet() const;
    double SampleTime() const;
    double OffsetTime() const;
    std::uint32_t DialogParamAttribute(int index) const;
    std::optional<std::string> ErrorStatus() const;
    void ClearErrorStatus();
    void SetAcceptRecords(bool accept);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The sizes vector and the error of one size registration.
struct SizeResult {
    std::optional<std::string> hostError;   // text of hvxErrMsgTxt
    std::vector<double> sizes;              // 40 entries when returned
};

// A size registration of `block` through the entry, as the host makes it:
// 4 inputs, the second the structure reference, the fourth the flag 0.
// The block's error status is cleared before the call.
SizeResult RegisterSizes(quillon::EntryFunction entry, HostBlock& block);

// A flag call through the entry; the call argument goes to the structure's
// call-argument field (port or task selector). Returns hvxErrMsgTxt's text.
// The block's error status is cleared before the call.
std::optional<std::string> CallFlag(quillon::EntryFunction entry, HostBlock& block, int flag,
                                    int callArgument = 0);

} // namespace dravent
