// Host block structures and the code-generation sink behind their writers.
#include "dravent/host.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dravent {
namespace {

// Sample and offset times start as this NaN, whose payload no computation
// produces, so that a NaN the K-function sets is told apart from "never set".
constexpr std::uint64_t kUnsetTimeBits = 0x7ff80000deadbeefULL;

double UnsetTime()
{
    double d;
    std::memcpy(&d, &kUnsetTimeBits, sizeof d);
    return d;
}

bool IsUnsetTime(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == kUnsetTimeBits;
}

template <typename T>
void Append(const void* data, std::size_t count, std::vector<double>& out)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, bytes + i * sizeof(T), sizeof(T));
        out.push_back(static_cast<double>(v));
    }
}

// Reads `count` elements of `dataType` (the low 16 bits; higher bits are
// flags of the writer); unknown types are not read.
void ReadElements(const void* data, int dataType, std::size_t count, std::vector<double>& out)
{
    if (!data || count == 0) return;
    switch (dataType & 0xFFFF) {
    case 0: Append<double>(data, count, out); break;
    case 1: Append<float>(data, count, out); break;
    case 2: Append<std::int8_t>(data, count, out); break;
    case 3: Append<std::uint8_t>(data, count, out); break;
    case 4: Append<std::int16_t>(data, count, out); break;
    case 5: Append<std::uint16_t>(data, count, out); break;
    case 6: Append<std::int32_t>(data, count, out); break;
    case 7: Append<std::uint32_t>(data, count, out); break;
    case 8: Append<std::uint8_t>(data, count, out); break;
    default: break;
    }
}

std::size_t ElementCount(int rows, int cols)
{
    return (rows > 0 && cols > 0) ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) : 0;
}

// Copies a written value as its code says.
void CopyValue(Record& r, int code, const void* value)
{
    const std::size_t n = ElementCount(r.rows, r.cols);
    switch (code) {
    case 0:
    case 1:
        if (value) r.texts.emplace_back(static_cast<const char*>(value));
        break;
    case 2:
        if (value && r.rows > 0) {
            const auto* list = static_cast<const char* const*>(value);
            for (int i = 0; i < r.rows; ++i) r.texts.emplace_back(list[i] ? list[i] : "");
        }
        break;
    case 3:
    case 4:
    case 5:
        ReadElements(value, 0, n, r.numbers);
        break;
    case 6:
    case 7:
    case 8:
        ReadElements(value, r.dataType, n, r.numbers);
        break;
    case 9:
    case 10:
        if (value) {
            const auto* pair = static_cast<const ValuePair*>(value);
            ReadElements(pair->first, r.dataType, n, r.numbers);
            r.hasSecondPart = pair->second != nullptr;
            ReadElements(pair->second, r.dataType, n, r.secondPart);
        }
        break;
    default:
        break;
    }
}

// An operation of the structure as the plug-in calls it: memory running out
// inside it ends the call with the host's error, never a C++ run-time
// exception into the plug-in.
template <auto Operation>
struct HostOperation;

template <class R, class... Args, R (*Operation)(Args...)>
struct HostOperation<Operation> {
    static R Call(Args... args)
    {
        return quillon::ForExtension("Out of memory in the simulation host", [&] { return Operation(args...); });
    }
};

} // namespace

struct HostBlock::Impl {
    // The structure the K-function sees, with a way back to its block.
    struct Host {
        BlockStructure s;
        Impl* owner;
    };

    Host host{};
    ModelInfo model{};
    HostBlockOptions options;
    std::vector<InputPortRecord> inputs;
    std::vector<OutputPortRecord> outputs;
    std::vector<const dqvArray*> params;
    std::vector<std::uint32_t> attributes;
    double sampleTime = UnsetTime();
    double offsetTime = UnsetTime();
    dqvArray* reference = nullptr;
    std::vector<Record> records;
    long long writes = 0;  // the block's writes so far, of every kind
    std::vector<int> registerCountCalls;
    std::vector<std::pair<int, int>> genericCalls;
    std::string refusal;   // the host's text for the last refused port count
    std::string portFault; // the host's text for the last port outside the declared count

    static Impl& Of(BlockStructure* S) { return *reinterpret_cast<Host*>(S)->owner; }

    static int Generic(BlockStructure* S, int code, int arg, void* ptr)
    {
        Impl& self = Of(S);
        if (code == kGenericBlockHandle) {
            if (!ptr) return 0;
            *static_cast<double*>(ptr) = self.options.handle;
            return 1;
        }
        self.genericCalls.emplace_back(code, arg);
        return 0;
    }

    // A refused count is the host's to report: it sets its own block error,
    // naming the count asked and the range it allows, and returns 0.
    static bool RefuseCount(BlockStructure* S, int count, const char* kind)
    {
        Impl& self = Of(S);
        if (count >= 0 && count <= self.options.maxPortCount) return false;
        self.refusal = "Block '" + self.options.path + "' asks for " + std::to_string(count) + ' ' + kind +
                       (count == 1 ? " port" : " ports") + "; this host allows 0 to " +
                       std::to_string(self.options.maxPortCount);
        SetErrorStatus(S, self.refusal.c_str());
        return true;
    }

    static int SetInputCount(BlockStructure* S, int count)
    {
        Impl& self = Of(S);
        if (RefuseCount(S, count, "input")) return 0;
        self.inputs.assign(static_cast<std::size_t>(count), InputPortRecord{-1, -1, 0, 0});
        S->inputPorts = count > 0 ? self.inputs.data() : nullptr;
        S->sizes[kSizeInputPorts] = count;
        return 1;
    }

    static int SetOutputCount(BlockStructure* S, int count)
    {
        Impl& self = Of(S);
        if (RefuseCount(S, count, "output")) return 0;
        self.outputs.assign(static_cast<std::size_t>(count), OutputPortRecord{-1, -1});
        S->outputPorts = count > 0 ? self.outputs.data() : nullptr;
        S->sizes[kSizeOutputPorts] = count;
        return 1;
    }

    // A port the block did not declare is the block's fault: a real host
    // would write past its port records. The error names the operation, the
    // index and the count declared.
    static void PortFault(BlockStructure* S, const char* operation, int input, int port)
    {
        Impl& self = Of(S);
        const char* side = input ? "input" : "output";
        const int count = input ? GetInputPortCount(S) : GetOutputPortCount(S);
        self.portFault = std::string(operation) + ": " + side + " port " + std::to_string(port) +
                         " does not exist; the block declared " + std::to_string(count) + ' ' + side +
                         (count == 1 ? " port" : " ports");
        SetErrorStatus(S, self.portFault.c_str());
    }

    static void RegisterCountCall(BlockStructure* S, int value) { Of(S).registerCountCalls.push_back(value); }

    static int WriteText(void* user, const char* text)
    {
        Impl& self = *static_cast<Impl*>(user);
        Record r;
        r.kind = Record::Kind::Text;
        r.text = text ? text : "";
        return self.Keep(std::move(r), self.options.acceptRecords ? 1 : 0);
    }

    // A typed write as the sink keeps it.
    static Record TypedRecord(Record::Kind kind, int code, const char* name, const void* value, int dataType,
                              int rows, int cols)
    {
        Record r;
        r.kind = kind;
        r.code = code;
        r.name = name ? name : "";
        r.dataType = dataType;
        r.rows = rows;
        r.cols = cols;
        CopyValue(r, code, value);
        return r;
    }

    static int WriteValue(void* user, int code, const char* name, const void* value, int dataType, int rows,
                          int cols)
    {
        return static_cast<Impl*>(user)->Keep(
            TypedRecord(Record::Kind::Value, code, name, value, dataType, rows, cols));
    }

    static int WriteParameter(void* user, int code, const char* name, const char* tag, const void* value,
                              int dataType, int rows, int cols)
    {
        Record r = TypedRecord(Record::Kind::Parameter, code, name, value, dataType, rows, cols);
        r.tag = tag ? tag : "";
        return static_cast<Impl*>(user)->Keep(std::move(r));
    }

    // Answers a write (`usual` unless the options name it); keeps its record
    // unless the answer is 0.
    int Keep(Record r, int usual = 1)
    {
        const auto named = options.writeResults.find(++writes);
        const int answer = named != options.writeResults.end() ? named->second : usual;
        if (answer != 0) records.push_back(std::move(r));
        return answer;
    }
};

HostBlock::HostBlock(HostBlockOptions options) : impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    m.options = std::move(options);
    m.host.owner = &m;
    BlockStructure& s = m.host.s;

    m.model.simulationMode = m.options.simulationMode;
    m.model.flags = kModelFlagNoError;
    m.model.genericFunction = m.options.genericFunction ? &HostOperation<&Impl::Generic>::Call : nullptr;
    m.model.writeText = &HostOperation<&Impl::WriteText>::Call;
    m.model.writeValue = &HostOperation<&Impl::WriteValue>::Call;
    m.model.writeParameter = &HostOperation<&Impl::WriteParameter>::Call;
    m.model.writerUserData = &m;
    m.model.portFault = &HostOperation<&Impl::PortFault>::Call;

    s.name = m.options.structureName.c_str();
    s.path = m.options.path.c_str();
    s.root = &s;
    s.modelInfo = &m.model;
    m.params.assign(m.options.dialogParams.begin(), m.options.dialogParams.end());
    m.attributes.assign(m.params.size(), kDialogParamTunable);
    s.numDialogParams = static_cast<int>(m.params.size());
    s.dialogParams = m.params.empty() ? nullptr : m.params.data();
    s.dialogParamAttributes = m.attributes.empty() ? nullptr : m.attributes.data();
    s.sampleTimes = &m.sampleTime;
    s.offsetTimes = &m.offsetTime;
    s.setInputPortCount = &HostOperation<&Impl::SetInputCount>::Call;
    s.setOutputPortCount = &HostOperation<&Impl::SetOutputCount>::Call;
    s.registerCount = m.options.registerCount ? &HostOperation<&Impl::RegisterCountCall>::Call : nullptr;
    s.hostEntry = m.options.hostEntry ? static_cast<void*>(&m) : nullptr;

    // The reference carries the address as two signed 32-bit halves.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&s));
    m.reference = dqvCreateDoubleMatrix(3, 1, dqvREAL);
    auto* ref = static_cast<double*>(m.reference->get_pdata());
    ref[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(address & 0xFFFFFFFFu));
    ref[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(address >> 32));
    ref[2] = kStructureVersion;
}

HostBlock::~HostBlock()
{
    for (dqvArray* p : impl_->options.dialogParams) dqvDestroyArray(p);
    dqvDestroyArray(impl_->reference);
}

BlockStructure* HostBlock::S() { return &impl_->host.s; }
const BlockStructure* HostBlock::S() const { return &impl_->host.s; }
const HostBlockOptions& HostBlock::options() const { return impl_->options; }
const dqvArray* HostBlock::StructureReference() const { return impl_->reference; }
const std::vector<Record>& HostBlock::Records() const { return impl_->records; }
const std::vector<InputPortRecord>& HostBlock::InputPorts() const { return impl_->inputs; }
const std::vector<OutputPortRecord>& HostBlock::OutputPorts() const { return impl_->outputs; }
const std::vector<int>& HostBlock::RegisterCountCalls() const { return impl_->registerCountCalls; }
const std::vector<std::pair<int, int>>& HostBlock::GenericCalls() const { return impl_->genericCalls; }
bool HostBlock::SampleTimeSet() const { return !IsUnsetTime(impl_->sampleTime); }
bool HostBlock::OffsetTimeSet() const { return !IsUnsetTime(impl_->offsetTime); }
double HostBlock::SampleTime() const { return impl_->sampleTime; }
double HostBlock::OffsetTime() const { return impl_->offsetTime; }

std::uint32_t HostBlock::DialogParamAttribute(int index) const
{
    const auto& a = impl_->attributes;
    return (index >= 0 && static_cast<std::size_t>(index) < a.size()) ? a[static_cast<std::size_t>(index)] : 0;
}

std::optional<std::string> HostBlock::ErrorStatus() const
{
    const char* text = GetErrorStatus(S());
    if (!text) return std::nullopt;
    return std::string(text);
}

void HostBlock::ClearErrorStatus()
{
    impl_->host.s.errorStatus = nullptr;
    impl_->model.flags |= kModelFlagNoError;
}

void HostBlock::SetAcceptRecords(bool accept) { impl_->options.acceptRecords = accept; }

} // namespace dravent
