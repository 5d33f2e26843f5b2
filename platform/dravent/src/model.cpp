/*
 * Turns a parsed JSON model into a Model, checking every key and value and filling in defaults.
 * ParseModel is the only entry point: it resets the model and runs Parse. Parse reads the
 * top-level flags and the model-wide execution system, then each block through ParseBlock, then
 * assigns default handles, then reads the optional steps, resolving block names through a
 * name-to-index map built during the block pass. Every check goes through Fail, which throws
 * ModelError with a dotted path such as blocks[0].writeResults.3. ParseModel catches it, so the
 * first problem found ends the parse and is the only one reported.
 */
#include "model.h"

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

namespace dravent {

quillon::ExecSystem DefaultExecSystem()
{
    // Both the model-wide value and each execSystem object start from these three texts, so any
    // field an object leaves out keeps its text from here.
    return {"", "fr_host", "host"};
}

const char* OpName(Op op)
{
    // These texts must match the table in ParseOp, so that a step read from a model is reported
    // under the same name it was written with.
    switch (op) {
    case Op::Size: return "size";
    case Op::SampleTimes: return "sampleTimes";
    case Op::Start: return "start";
    case Op::Outputs: return "outputs";
    case Op::Terminate: return "terminate";
    case Op::Vgn: return "vgn";
    case Op::Delete: return "delete";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "?";
}

namespace {

using nlohmann::json;

// Upper bound for dialogParamCount; GetInt's lower bound for it is 0.
constexpr int kMaxDialogParams = 4096;

// Thrown inside the parser only; ParseModel turns it into the error text.
struct ModelError {
    std::string text;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw ModelError{where + ": " + what};
}

std::string Quote(const std::string& s)
{
    // Writes the text as a quoted, escaped JSON string; the replace handler turns bytes that are
    // not UTF-8 into U+FFFD instead of throwing, so an odd key can still be named in the error.
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Rejects keys the model format does not know, so that a misspelt key is
// reported instead of silently ignored.
void CheckKeys(const json& obj, const std::string& where, std::initializer_list<const char*> known)
{
    // nlohmann::json keeps object keys sorted, so when several keys are unknown, the
    // alphabetically first one is the one reported.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) Fail(where, "unknown key " + Quote(it.key()));
    }
}

bool GetBool(const json& obj, const char* key, const std::string& where, bool fallback)
{
    auto it = obj.find(key);
    // A missing key takes the fallback; a present null is not a boolean and fails.
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) Fail(where + "." + key, "expected true or false");
    return it->get<bool>();
}

int GetInt(const json& obj, const char* key, const std::string& where, int fallback, long long lo, long long hi)
{
    auto it = obj.find(key);
    // The fallback is returned without the lo-hi check.
    if (it == obj.end()) return fallback;
    const std::string at = where + "." + key;
    // Booleans are not numbers to nlohmann::json, so true fails here, while 2.0 passes as the
    // integer 2.
    if (!it->is_number()) Fail(at, "expected an integer");
    const double d = it->get<double>();
    // Example: 1.5 has floor 1 and fails here; -1 for dialogParamCount passes here and fails the
    // range check below with "must lie between 0 and 4096".
    if (d != std::floor(d)) Fail(at, "expected an integer");
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi))
        Fail(at, "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    // The range check above keeps this cast inside int for every lo and hi passed in this file.
    return static_cast<int>(d);
}

quillon::ExecSystem ParseExecSystemObject(const json& j, const std::string& where)
{
    CheckKeys(j, where, {"error", "execSys", "sysType"});
    // Starting from the built-in default, not from the model-wide system, means a block object
    // holding only "sysType" keeps the default error and execSys texts.
    quillon::ExecSystem es = DefaultExecSystem();
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string()) Fail(where + "." + key, "expected a text");
        out = it->get<std::string>();
    };
    text("error", es.error);
    text("execSys", es.execSys);
    text("sysType", es.sysType);
    return es;
}

// An object of three texts, or "fail" for a script that errors.
std::optional<quillon::ExecSystem> ParseExecSystem(const json& j, const std::string& where)
{
    // Only the exact text "fail" means a failing script; any other text falls through to the
    // object check and fails there.
    if (j.is_string() && j.get<std::string>() == "fail") return std::nullopt;
    if (!j.is_object()) Fail(where, "expected an object with \"error\", \"execSys\", \"sysType\" or the text \"fail\"");
    return ParseExecSystemObject(j, where);
}

double ParseSampleTime(const json& j, const std::string& where)
{
    // Any JSON number is taken as given, zero and negatives included; the three texts stand only
    // for values JSON cannot hold.
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (s == "Inf") return std::numeric_limits<double>::infinity();
        if (s == "-Inf") return -std::numeric_limits<double>::infinity();
    }
    // Fail never returns, so no value is needed after it; null and booleans end here.
    Fail(where, "expected a number or one of \"NaN\", \"Inf\", \"-Inf\"");
}

// "writeResults": an object whose keys are write numbers, 1 or more in
// decimal without sign or leading zero, and whose values are the int
// answers of those writes.
std::map<long long, int> ParseWriteResults(const json& j, const std::string& where)
{
    if (!j.is_object()) Fail(where, "expected an object");
    constexpr long long kMaxWrite = std::numeric_limits<int>::max();
    std::map<long long, int> results;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // The limit of 10 digits keeps std::stoll from overflowing. Example: "2147483648" passes
        // this test but exceeds kMaxWrite. "99999999999999999999" has 20 digits and is rejected
        // before stoll is called. "03" and "+3" fail here and leave n at 0.
        const bool digits = !key.empty() && key.size() <= 10 && key[0] != '0' &&
                            key.find_first_not_of("0123456789") == std::string::npos;
        const long long n = digits ? std::stoll(key) : 0;
        if (n < 1 || n > kMaxWrite)
            Fail(where, "key " + Quote(key) + " is no write number (1 to " + std::to_string(kMaxWrite) + ")");
        // Read through GetInt under the key itself, so a bad value is named as where.key, for
        // example blocks[0].writeResults.3.
        results[n] = GetInt(j, key.c_str(), where, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    return results;
}

ModelBlock ParseBlock(const json& j, const std::string& where, const std::optional<quillon::ExecSystem>& execDefault,
                     int maxPortCount)
{
    if (!j.is_object()) Fail(where, "expected an object");
    // "handle" is accepted here but read by Parse, which also checks it against the other blocks.
    CheckKeys(j, where,
              {"name", "handle", "maskType", "mask", "sampleTime", "dialogParamCount", "execSystem", "acceptRecords",
               "maxPortCount", "writeResults"});
    ModelBlock b;
    auto name = j.find("name");
    if (name == j.end()) Fail(where, "missing \"name\"");
    // The name must be a non-empty string; steps find their block by this name.
    if (!name->is_string() || name->get<std::string>().empty()) Fail(where + ".name", "expected a non-empty text");
    b.name = name->get<std::string>();

    if (auto it = j.find("mask"); it != j.end()) {
        if (!it->is_object() && !it->is_null()) Fail(where + ".mask", "expected an object or null");
        // The whole mask is copied, and the maskType fallback below reads MaskType from this copy.
        b.mask = *it;
    }
    if (auto it = j.find("maskType"); it != j.end()) {
        // An explicit maskType wins over the mask's own MaskType; null gives nullopt.
        if (it->is_null()) b.maskType = std::nullopt;
        else if (it->is_string()) b.maskType = it->get<std::string>();
        else Fail(where + ".maskType", "expected a text or null");
    } else {
        // The mask's own MaskType field; a block without one has the empty mask type.
        b.maskType = std::string();
        if (b.mask.is_object()) {
            auto mt = b.mask.find("MaskType");
            // A MaskType that is not a string, such as 3, leaves the empty type.
            if (mt != b.mask.end() && mt->is_string()) b.maskType = mt->get<std::string>();
        }
    }
    if (auto it = j.find("sampleTime"); it != j.end()) b.sampleTime = ParseSampleTime(*it, where + ".sampleTime");
    b.dialogParamCount = GetInt(j, "dialogParamCount", where, 2, 0, kMaxDialogParams);
    // The model-wide system, nullopt if the model said "fail", applies unless the block names its
    // own.
    b.execSystem = execDefault;
    if (auto it = j.find("execSystem"); it != j.end()) b.execSystem = ParseExecSystem(*it, where + ".execSystem");
    b.acceptRecords = GetBool(j, "acceptRecords", where, true);
    // The block's own maxPortCount overrides the model-wide value passed in.
    b.maxPortCount = GetInt(j, "maxPortCount", where, maxPortCount, 0, std::numeric_limits<int>::max());
    if (auto it = j.find("writeResults"); it != j.end())
        b.writeResults = ParseWriteResults(*it, where + ".writeResults");
    return b;
}

Op ParseOp(const json& j, const std::string& where)
{
    // Must list the same texts as OpName.
    static const std::pair<const char*, Op> kOps[] = {
        {"size", Op::Size},   {"sampleTimes", Op::SampleTimes}, {"start", Op::Start}, {"outputs", Op::Outputs},
        {"terminate", Op::Terminate}, {"vgn", Op::Vgn},          {"delete", Op::Delete},
    };
    if (!j.is_string()) Fail(where, "expected a text");
    const std::string s = j.get<std::string>();
    for (const auto& [name, op] : kOps)
        if (s == name) return op;
    Fail(where, "unknown op " + Quote(s));
}

void Parse(const json& root, Model& model)
{
    if (!root.is_object()) Fail("model", "expected a JSON object");
    CheckKeys(root, "model", {"sizesOnly", "registerCount", "execSystem", "blocks", "steps", "maxPortCount"});
    model.sizesOnly = GetBool(root, "sizesOnly", "model", false);
    model.registerCount = GetBool(root, "registerCount", "model", true);
    // The model-wide port limit, 65536 unless given; blocks inherit it through ParseBlock.
    const int maxPortCount = GetInt(root, "maxPortCount", "model", 65536, 0, std::numeric_limits<int>::max());
    std::optional<quillon::ExecSystem> execDefault = DefaultExecSystem();
    // Read before the blocks so that each block can inherit it; "fail" here makes every block
    // without its own execSystem fail its script.
    if (auto it = root.find("execSystem"); it != root.end()) execDefault = ParseExecSystem(*it, "execSystem");

    auto blocks = root.find("blocks");
    if (blocks == root.end()) Fail("model", "missing \"blocks\"");
    if (!blocks->is_array()) Fail("blocks", "expected an array");

    // byName maps names to indices for the steps. explicitHandles holds the handles the model
    // names. hasHandle records, per block, whether it named one, so the default pass can skip it.
    std::unordered_map<std::string, std::size_t> byName;
    std::set<double> explicitHandles;
    std::vector<bool> hasHandle;
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const std::string where = "blocks[" + std::to_string(i) + "]";
        const json& j = (*blocks)[i];
        ModelBlock b = ParseBlock(j, where, execDefault, maxPortCount);
        // A repeated name fails at the second block that uses it, for example blocks[1].name.
        if (!byName.emplace(b.name, i).second) Fail(where + ".name", "repeated block name " + Quote(b.name));
        auto h = j.find("handle");
        hasHandle.push_back(h != j.end());
        if (h != j.end()) {
            if (!h->is_number() || !std::isfinite(h->get<double>())) Fail(where + ".handle", "expected a number");
            b.handle = h->get<double>();
            // Handles compare as doubles, so 1 and 1.0 collide; the error dumps the double as 1.0.
            if (!explicitHandles.insert(b.handle).second)
                Fail(where + ".handle", "repeated handle " + json(b.handle).dump());
        }
        model.blocks.push_back(std::move(b));
    }
    // Default handles: 1.5, 2.5, ... in model order, skipping those the model names.
    double next = 1.5;
    // Example: A with no handle, B with 1.5, C with no handle and D with 7 give A 2.5 (because 1.5
    // is taken), C 3.5, and D keeps 7.
    for (std::size_t i = 0; i < model.blocks.size(); ++i) {
        if (hasHandle[i]) continue;
        while (explicitHandles.count(next)) next += 1.0;
        model.blocks[i].handle = next;
        next += 1.0;
    }

    auto steps = root.find("steps");
    // Without "steps", the optional stays empty.
    if (steps == root.end()) return;
    if (!steps->is_array()) Fail("steps", "expected an array");
    // Engaged even for an empty array, which gives a run with no steps rather than the
    // phase-by-phase run.
    model.steps.emplace();
    for (std::size_t i = 0; i < steps->size(); ++i) {
        const std::string where = "steps[" + std::to_string(i) + "]";
        const json& j = (*steps)[i];
        if (!j.is_object()) Fail(where, "expected an object");
        CheckKeys(j, where, {"op", "block", "task"});
        ModelStep s;
        auto op = j.find("op");
        if (op == j.end()) Fail(where, "missing \"op\"");
        s.op = ParseOp(*op, where + ".op");
        auto block = j.find("block");
        if (block == j.end()) Fail(where, "missing \"block\"");
        if (!block->is_string()) Fail(where + ".block", "expected a text");
        auto found = byName.find(block->get<std::string>());
        if (found == byName.end()) Fail(where + ".block", "unknown block " + Quote(block->get<std::string>()));
        s.block = found->second;
        // Checked before GetInt, so a task on any other op is refused even when it is well formed;
        // steps without a task get 0.
        if (j.contains("task") && s.op != Op::Outputs) Fail(where + ".task", "only an \"outputs\" step takes a task");
        s.task = GetInt(j, "task", where, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        model.steps->push_back(s);
    }
}

} // namespace

bool ParseModel(const nlohmann::json& json, Model& model, std::string& error)
{
    // Reset first, so blocks from an earlier call do not accumulate. On false, the model still
    // holds whatever was parsed before the error, so use it only when true is returned.
    model = Model{};
    try {
        Parse(json, model);
        return true;
    } catch (const ModelError& e) {
        error = e.text;
        return false;
    }
}

} // namespace dravent
