// Runs a model through a K-function entry as the simulation host does and
// collects the report.
#include "dravent/driver.h"

#include "dravent/host.h"
#include "model.h"
#include "plugin_library.h"
#include "report.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace dravent {
namespace {

using ojson = nlohmann::ordered_json;

// The host's view of one block during a run.
struct BlockRun {
    // Points into the Model's blocks vector, so the Model given to the Runner must outlive the
    // run.
    const ModelBlock* def = nullptr;   // what the model says
    // Owns the block's structure, ports and records; the runner reads its state and error status
    // after each step.
    std::unique_ptr<HostBlock> host;
    // Holds the most recent error; a later failing step overwrites both this and errorStep.
    std::optional<std::string> error;
    std::optional<std::string> errorStep;
    // In the default order, a block with this set is skipped in every later phase. Explicit model
    // steps still run it.
    bool failed = false;                  // a callback reported an error
    // Set only when a Size step returns a non-empty array, so an empty answer keeps the earlier
    // sizes. Reported as null if never set.
    std::optional<std::vector<double>> sizes;
    ojson state;                          // ports, times and words after the last size or sampleTimes step
    // An index into the host's records; CollectRecords advances it so that each record reaches the
    // code-generation text only once.
    std::size_t recordsWritten = 0;       // records already copied to the code-generation file
};

// One entry is added per Step call, in call order; block is an index into blocks_.
struct StepRun {
    Op op;
    std::size_t block;
    std::optional<std::string> error;
};

// Builds dialog parameter 0 from the model's mask.
dqvArray* MaskParameter(const nlohmann::json& mask)
{
    // A null mask gives an empty struct; otherwise each mask key becomes one field, in the order
    // the JSON object iterates.
    if (mask.is_null()) return quillon::CreateEmptyStruct();
    dqvArray* s = quillon::CreateStruct({});
    for (auto it = mask.begin(); it != mask.end(); ++it) {
        const auto& v = it.value();
        dqvArray* value = nullptr;
        // Strings, booleans and numbers become scalars, arrays and objects become an empty 0x0
        // double matrix, and a null value leaves the field value as nullptr.
        if (v.is_string()) value = quillon::CreateString(v.get<std::string>());
        else if (v.is_boolean()) value = quillon::CreateLogicalScalar(v.get<bool>());
        else if (v.is_number()) value = dqvCreateDoubleScalar(v.get<double>());
        else if (!v.is_null()) value = dqvCreateDoubleMatrix(0, 0, dqvREAL);
        quillon::SetField(s, it.key(), value);
    }
    return s;
}

// Builds dialogParamCount parameters: index 0 is the mask, index 1 is the block's sample time, and
// the rest are 0.0. For example, a count of 3 gives [mask struct, sampleTime, 0].
std::unique_ptr<HostBlock> MakeHostBlock(const Model& model, const ModelBlock& b)
{
    HostBlockOptions o;
    o.handle = b.handle;
    o.path = b.name;
    // A sizesOnly model runs every block in simulation mode 1; otherwise the mode is 0.
    o.simulationMode = model.sizesOnly ? 1 : 0;
    o.registerCount = model.registerCount;
    o.acceptRecords = b.acceptRecords;
    o.maxPortCount = b.maxPortCount;
    o.writeResults = b.writeResults;
    for (int i = 0; i < b.dialogParamCount; ++i) {
        if (i == 0) o.dialogParams.push_back(MaskParameter(b.mask));
        else if (i == 1) o.dialogParams.push_back(dqvCreateDoubleScalar(b.sampleTime));
        else o.dialogParams.push_back(dqvCreateDoubleScalar(0.0));
    }
    // The HostBlock destructor destroys each dialog parameter array built here.
    return std::make_unique<HostBlock>(std::move(o));
}

// What the structure holds now: ports, times, option and flag words, attributes.
ojson StructureState(const HostBlock& host)
{
    const BlockStructure* S = host.S();
    // Only records the host made are read, whatever the count fields say.
    ojson inputs = ojson::array();
    const auto& in = host.InputPorts();
    // The loop stops at whichever is smaller, the host's records or the count field. With 2
    // records and a count of 5, it reports 2 ports.
    for (std::size_t i = 0; i < in.size() && static_cast<int>(i) < GetInputPortCount(S); ++i) {
        const auto& p = in[i];
        inputs.push_back({{"width", p.width},
                          {"dataType", p.dataType},
                          {"directFeedthrough", p.directFeedthrough != 0},
                          {"flags", p.flags}});
    }
    ojson outputs = ojson::array();
    const auto& out = host.OutputPorts();
    for (std::size_t i = 0; i < out.size() && static_cast<int>(i) < GetOutputPortCount(S); ++i)
        outputs.push_back({{"width", out[i].width}, {"dataType", out[i].dataType}});
    ojson attributes = ojson::array();
    // One attribute word is reported per numDialogParams. The host answers 0 for an index outside
    // its attribute vector.
    for (int i = 0; i < S->numDialogParams; ++i) attributes.push_back(host.DialogParamAttribute(i));
    ojson state;
    state["inputs"] = std::move(inputs);
    state["outputs"] = std::move(outputs);
    // A time the K-function never set is reported as null. A NaN it did set is still reported as a
    // number.
    state["sampleTime"] = host.SampleTimeSet() ? DoubleJson(host.SampleTime()) : ojson(nullptr);
    state["offsetTime"] = host.OffsetTimeSet() ? DoubleJson(host.OffsetTime()) : ojson(nullptr);
    state["options"] = GetOptions(S);
    state["flags"] = GetFlags(S);
    state["dialogParamAttributes"] = std::move(attributes);
    return state;
}

class Runner {
public:
    // Each block gets a state snapshot before any step runs, so a block that is never sized still
    // reports its initial structure.
    Runner(const Model& model, quillon::EntryFunction entry) : model_(model), entry_(entry)
    {
        for (const ModelBlock& b : model.blocks) {
            BlockRun run;
            run.def = &b;
            run.host = MakeHostBlock(model, b);
            run.state = StructureState(*run.host);
            // Registers the block's handle with quillon so that the K-function can look the block
            // up during its calls.
            quillon::SetBlock(b.handle, {b.maskType, b.name, b.execSystem});
            // blocks_ grows only here, so the BlockRun addresses that CollectRecords keeps in
            // lastWriter_ stay stable afterwards.
            blocks_.push_back(std::move(run));
        }
    }

    void Run()
    {
        // Explicit steps run exactly as listed, each with its own task, whether or not the block
        // has failed.
        if (model_.steps) {
            for (const ModelStep& s : *model_.steps) Step(s.op, s.block, s.task);
            return;
        }
        // The host's own order: size every block, then each phase for the
        // blocks that have reported no error so far.
        for (std::size_t i = 0; i < blocks_.size(); ++i) Step(Op::Size, i, 0);
        for (Op op : {Op::SampleTimes, Op::Vgn, Op::Start, Op::Outputs, Op::Terminate})
            for (std::size_t i = 0; i < blocks_.size(); ++i)
                if (!blocks_[i].failed) Step(op, i, 0);
    }

    // RunModel turns a true result here into exit code 1.
    bool AnyError() const
    {
        for (const auto& b : blocks_)
            if (b.failed) return true;
        return false;
    }

    ojson Report(const std::vector<std::string>& warnings) const
    {
        // Each block object has fixed fields first, then the state keys, then every record the
        // host kept, whether or not it was written out.
        ojson blocks = ojson::array();
        for (const auto& b : blocks_) {
            ojson j;
            j["name"] = b.def->name;
            j["handle"] = b.def->handle;
            j["error"] = b.error ? ojson(*b.error) : ojson(nullptr);
            j["errorStep"] = b.errorStep ? ojson(*b.errorStep) : ojson(nullptr);
            if (b.sizes) {
                ojson sizes = ojson::array();
                for (double v : *b.sizes) sizes.push_back(NumberJson(v));
                j["sizes"] = std::move(sizes);
            } else {
                j["sizes"] = nullptr;
            }
            // State keys are copied after the fixed fields, so a key with the same name would
            // replace that field.
            for (auto it = b.state.begin(); it != b.state.end(); ++it) j[it.key()] = it.value();
            ojson records = ojson::array();
            for (const Record& r : b.host->Records()) records.push_back(RecordJson(r));
            j["records"] = std::move(records);
            blocks.push_back(std::move(j));
        }
        ojson steps = ojson::array();
        // Step names use block names, which the table pads to 20 columns.
        for (const auto& s : steps_)
            steps.push_back({{"op", OpName(s.op)},
                             {"block", blocks_[s.block].def->name},
                             {"error", s.error ? ojson(*s.error) : ojson(nullptr)}});
        ojson report;
        report["blocks"] = std::move(blocks);
        report["steps"] = std::move(steps);
        report["warnings"] = warnings;
        return report;
    }

    // The code-generation text accumulated by CollectRecords over every step.
    const std::string& Vgn() const { return vgn_; }

    // Each block's records for the table: raw text quoted, typed records as
    // in the code-generation file.
    std::vector<std::vector<std::string>> RecordLines() const
    {
        // Returns one inner vector per block, in blocks_ order. Table indexes it by the position
        // of the block in the report.
        std::vector<std::vector<std::string>> out;
        for (const auto& b : blocks_) {
            out.emplace_back();
            for (const Record& r : b.host->Records())
                out.back().push_back(r.kind == Record::Kind::Text ? "text " + Dump(r.text) : TypedRecordLine(r));
        }
        return out;
    }

private:
    // Runs one operation for one block, records any error on the block and the step, refreshes its
    // state when needed, and collects the records it wrote.
    void Step(Op op, std::size_t index, int task)
    {
        BlockRun& b = blocks_[index];
        HostBlock& host = *b.host;
        std::optional<std::string> hostError;
        switch (op) {
        case Op::Size: {
            // After a failing size call, sizes stay as they were unless the entry still returned
            // some.
            SizeResult r = RegisterSizes(entry_, host);
            hostError = std::move(r.hostError);
            if (!r.sizes.empty()) b.sizes = std::move(r.sizes);
            break;
        }
        // Each phase passes its own flag value to CallFlag. Only Outputs passes the step's task as
        // the call argument.
        case Op::SampleTimes: hostError = CallFlag(entry_, host, 101); break;
        case Op::Start: hostError = CallFlag(entry_, host, 117); break;
        case Op::Outputs: hostError = CallFlag(entry_, host, 104, task); break;
        case Op::Terminate: hostError = CallFlag(entry_, host, 107); break;
        case Op::Vgn: hostError = CallFlag(entry_, host, 119); break;
        // Delete calls no K-function. It only removes the handle from quillon, and its step never
        // takes the structure's error status.
        case Op::Delete:
            quillon::RemoveBlock(b.def->handle);
            break;
        }
        // Copy the error now: the K-function may reuse its buffer for the next block.
        std::optional<std::string> error = hostError ? hostError : (op == Op::Delete ? std::nullopt : host.ErrorStatus());
        if (error) {
            b.error = error;
            b.errorStep = OpName(op);
            b.failed = true;
        }
        // Ports, times and words are snapshotted only after Size and SampleTimes. Changes made by
        // later phases do not appear in the report.
        if (op == Op::Size || op == Op::SampleTimes) b.state = StructureState(host);
        // Runs after every step, including failing ones and Delete, so records written before an
        // error still reach the code-generation text.
        CollectRecords(b);
        steps_.push_back({op, index, std::move(error)});
    }

    // Appends the block's new records to the code-generation file. Raw text
    // goes in as it is; a typed record, and each block's first write, start
    // on a line of their own.
    void CollectRecords(BlockRun& b)
    {
        const auto& records = b.host->Records();
        for (; b.recordsWritten < records.size(); ++b.recordsWritten) {
            const Record& r = records[b.recordsWritten];
            // newBlock is true when the previous record came from a different block; the address
            // is compared, never dereferenced.
            const bool newBlock = lastWriter_ != &b;
            lastWriter_ = &b;
            // A newline is added only if the text is non-empty and does not already end in one.
            // For example, block A writing text "x" and then block B writing text "y" gives
            // "x\ny", while A writing "x" then "y" gives "xy".
            if ((r.kind != Record::Kind::Text || newBlock) && !vgn_.empty() && vgn_.back() != '\n') vgn_ += '\n';
            if (r.kind == Record::Kind::Text) {
                vgn_ += r.text;
            } else {
                // Every typed record becomes one line ending in a newline.
                vgn_ += TypedRecordLine(r);
                vgn_ += '\n';
            }
        }
    }

    const Model& model_;
    quillon::EntryFunction entry_;
    std::vector<BlockRun> blocks_;
    std::vector<StepRun> steps_;
    std::string vgn_;
    const BlockRun* lastWriter_ = nullptr;
};

std::string Hex(std::uint32_t v)
{
    char buf[16];
    // Zero-pads to 8 hex digits, so 255 becomes "0x000000ff".
    std::snprintf(buf, sizeof buf, "0x%08" PRIx32, v);
    return buf;
}

std::string Scalar(const ojson& j)
{
    // Null becomes "unset" and strings appear without quotes; any other value is shown as its JSON
    // dump.
    if (j.is_null()) return "unset";
    return j.is_string() ? j.get<std::string>() : Dump(j);
}

std::string Pad(std::string s, std::size_t width)
{
    // A string already as wide as width or wider is returned unchanged.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The readable form of the report.
std::string Table(const ojson& report, const std::vector<std::vector<std::string>>& recordLines, int exitCode)
{
    // Walks in step with the report's blocks to pick each block's entry in recordLines.
    std::size_t block = 0;
    std::string out;
    auto line = [&](const std::string& label, const std::string& value) {
        // The label is padded to 14 columns, so values line up under one another.
        out += "  " + Pad(label, 14) + value + '\n';
    };
    for (const auto& b : report["blocks"]) {
        out += "Block " + b["name"].get<std::string>() + "  (handle " + Dump(b["handle"]) + ")\n";
        if (b["error"].is_null()) line("error", "none");
        else line("error", Dump(b["error"]) + " (at " + b["errorStep"].get<std::string>() + ")");
        if (b["sizes"].is_null()) {
            line("sizes", "never registered");
        } else {
            std::string s;
            for (const auto& v : b["sizes"]) s += (s.empty() ? "" : " ") + Scalar(v);
            line("sizes", s);
        }
        const auto& inputs = b["inputs"];
        if (inputs.empty()) line("inputs", "none");
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const auto& p = inputs[i];
            // Only the first port carries the label. Later ports get a blank label, so they line
            // up beneath it.
            line(i == 0 ? "inputs" : "", "#" + std::to_string(i) + "  width " + Dump(p["width"]) + ", data type " +
                                             Dump(p["dataType"]) + ", feedthrough " +
                                             (p["directFeedthrough"].get<bool>() ? "yes" : "no") + ", flags " +
                                             Hex(p["flags"].get<std::uint32_t>()));
        }
        const auto& outputs = b["outputs"];
        if (outputs.empty()) line("outputs", "none");
        for (std::size_t i = 0; i < outputs.size(); ++i)
            line(i == 0 ? "outputs" : "", "#" + std::to_string(i) + "  width " + Dump(outputs[i]["width"]) +
                                              ", data type " + Dump(outputs[i]["dataType"]));
        line("sample time", Scalar(b["sampleTime"]) + ", offset " + Scalar(b["offsetTime"]));
        line("options", Hex(b["options"].get<std::uint32_t>()));
        line("flags", Hex(b["flags"].get<std::uint32_t>()));
        std::string attrs;
        for (const auto& a : b["dialogParamAttributes"]) attrs += (attrs.empty() ? "" : " ") + Hex(a.get<std::uint32_t>());
        line("parameters", attrs.empty() ? "none" : attrs);
        line("records", std::to_string(b["records"].size()));
        // The formatted record lines are indented one level deeper than the record count above
        // them.
        for (const auto& r : recordLines[block]) out += "    " + r + '\n';
        ++block;
    }
    out += "Steps\n";
    if (report["steps"].empty()) out += "  none\n";
    // The op column is 13 wide and the block column is 20 wide. Longer names push the status to
    // the right.
    for (const auto& s : report["steps"])
        out += "  " + Pad(s["op"].get<std::string>(), 13) + Pad(s["block"].get<std::string>(), 20) +
               (s["error"].is_null() ? std::string("ok") : "error " + Dump(s["error"])) + '\n';
    out += "Warnings\n";
    if (report["warnings"].empty()) out += "  none\n";
    for (const auto& w : report["warnings"]) out += "  " + Dump(w) + '\n';
    // Exit code 1 means some block failed. Code 2 never reaches this table.
    out += exitCode == 0 ? "Result: no block reported an error\n" : "Result: a block reported an error\n";
    return out;
}

// Clears quillon's blocks, workspaces, call memory and warnings; the taken warnings are discarded.
void ResetHost()
{
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
    quillon::ReclaimCallMemory();
    quillon::TakeWarnings();
}

} // namespace

// Exit code 2 means the model or the plug-in could not be loaded, with the reason in result.error.
// Otherwise the code is 1 if any block failed, else 0.
RunResult RunModel(const nlohmann::json& json, const DriverOptions& options)
{
    RunResult result;
    Model model;
    if (!ParseModel(json, model, result.error)) {
        result.exitCode = 2;
        return result;
    }
    PluginLibrary library;
    // An entry given in the options bypasses plug-in loading, so pluginPath is not used.
    quillon::EntryFunction entry = options.entry;
    if (!entry) {
        if (!library.Open(options.pluginPath, result.error)) {
            result.exitCode = 2;
            return result;
        }
        entry = library.Entry();
    }

    // Resetting before the run keeps blocks and warnings left from earlier runs out of this
    // report.
    ResetHost();
    {
        Runner runner(model, entry);
        runner.Run();
        result.exitCode = runner.AnyError() ? 1 : 0;
        // Warnings are collected once, after every step has run.
        result.report = runner.Report(quillon::TakeWarnings());
        result.vgn = runner.Vgn();
        result.table = Table(result.report, runner.RecordLines(), result.exitCode);
    }
    ResetHost();
    return result;
}

} // namespace dravent
