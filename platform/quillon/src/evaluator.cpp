// The host-language statement evaluator. It understands only what the
// blockset sends: `global A ...`, `clear global A ...`, `clear A ...`,
// `X=f(args)` and `[X,Y,Z]=f(args)`, separated by ';' (or line breaks), with
// f one of get_param(h,'MaskType'|'Name'), ishandle(h) and
// zelmar_get_execsys2(h); an argument is a variable or a quoted text.
// A text is parsed once and cached; a syntax error runs nothing, a failing
// statement stops the run and assigns none of its results.
#include "evaluator.h"

#include "host_state.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {
namespace {

// The values double as indexes: RunFunction and SetFunctionFailure index kFunctions and gFails
// with static_cast<int>(func), so the order here, in kFunctions and in gFails must agree.
enum class Func { GetParam, IsHandle, ExecSys };

struct FuncInfo {
    const char* name;
    Func func;
    // args is the exact count a call must pass; outputs is the most names a call may assign, fewer
    // being allowed.
    std::size_t args;
    std::size_t outputs;
};

constexpr FuncInfo kFunctions[] = {
    {"get_param", Func::GetParam, 2, 1},
    {"ishandle", Func::IsHandle, 1, 1},
    {"zelmar_get_execsys2", Func::ExecSys, 1, 3},
};

// Functions made to fail by SetFunctionFailure, by Func.
bool gFails[3] = {false, false, false};

// Exactly one of the two is set: a non-null text means a quoted argument, otherwise id names a
// variable interned at parse time.
struct Arg {
    int id = -1;              // a variable, or
    ArrayPtr text;            // a quoted text, made once when the statement is parsed
};

struct Statement {
    enum class Kind { Global, ClearGlobal, Clear, Call, Fail };
    // Fail is also the kind of a parsed call that cannot run, with the reason kept in failure.
    Kind kind = Kind::Fail;
    std::vector<int> names;   // declared or cleared names; outputs of a call
    Func func = Func::GetParam;
    std::vector<Arg> args;
    std::string failure;      // Fail: why the statement cannot run
};

struct Program {
    std::vector<Statement> statements;
    std::string syntaxError;  // non-empty: nothing runs
};

// ---- lexer ------------------------------------------------------------------

enum class Tok { Name, Text, LParen, RParen, LBracket, RBracket, Comma, Assign, Semi, End };

struct Token {
    Tok kind;
    std::string text;
};

// Turns src into tokens ending with End; on the first bad character, unterminated text or invalid
// name it sets error and returns false, leaving out partly filled.
bool Lex(const std::string& src, std::vector<Token>& out, std::string& error)
{
    std::size_t i = 0;
    const std::size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == ' ' || c == '\t') { ++i; continue; }
        // Line breaks count as separators, so "A=ishandle(h)\nB=ishandle(g)" is two statements.
        if (c == ';' || c == '\n' || c == '\r') { out.push_back({Tok::Semi, {}}); ++i; continue; }
        if (c == '(') { out.push_back({Tok::LParen, {}}); ++i; continue; }
        if (c == ')') { out.push_back({Tok::RParen, {}}); ++i; continue; }
        if (c == '[') { out.push_back({Tok::LBracket, {}}); ++i; continue; }
        if (c == ']') { out.push_back({Tok::RBracket, {}}); ++i; continue; }
        if (c == ',') { out.push_back({Tok::Comma, {}}); ++i; continue; }
        if (c == '=') { out.push_back({Tok::Assign, {}}); ++i; continue; }
        if (c == '\'') {
            // Quoted text; a doubled quote stands for one quote.
            std::string text;
            ++i;
            for (;;) {
                if (i >= n) { error = "unterminated text"; return false; }
                if (src[i] == '\'') {
                    // Example: 'it''s' yields the text it's.
                    if (i + 1 < n && src[i + 1] == '\'') { text += '\''; i += 2; continue; }
                    ++i;
                    break;
                }
                text += src[i++];
            }
            out.push_back({Tok::Text, std::move(text)});
            continue;
        }
        const std::size_t start = i;
        // Anything else must be a run of letters, digits and underscores.
        while (i < n && ((src[i] >= 'A' && src[i] <= 'Z') || (src[i] >= 'a' && src[i] <= 'z') ||
                         (src[i] >= '0' && src[i] <= '9') || src[i] == '_'))
            ++i;
        // An empty run means a character that no rule takes, such as '+'.
        if (i == start) {
            error = "unexpected character '";
            error += c;
            error += "'";
            return false;
        }
        // A run that starts with a digit or underscore, or is longer than 63 characters, is
        // rejected; function names and keywords go through the same test.
        if (!IsVariableName(src.data() + start, i - start)) {
            error = "invalid name '" + src.substr(start, i - start) + "'";
            return false;
        }
        out.push_back({Tok::Name, src.substr(start, i - start)});
    }
    // The End token is always last, which Peek relies on when looking past the tokens.
    out.push_back({Tok::End, {}});
    return true;
}

// ---- parser -----------------------------------------------------------------

class Parser {
public:
    explicit Parser(const std::vector<Token>& toks) : toks_(toks) {}

    // Empty statements between separators are skipped; every statement must end at ';', a line
    // break or the end of the text.
    bool Parse(Program& program, std::string& error)
    {
        for (;;) {
            while (Peek().kind == Tok::Semi) ++pos_;
            if (Peek().kind == Tok::End) return true;
            Statement st;
            if (!ParseStatement(st, error)) return false;
            program.statements.push_back(std::move(st));
            if (Peek().kind != Tok::Semi && Peek().kind != Tok::End) {
                error = "expected ';' after a statement";
                return false;
            }
        }
    }

private:
    const Token& Peek(std::size_t ahead = 0) const
    {
        const std::size_t i = pos_ + ahead;
        // Reading past the tokens gives the final End token, so lookahead never goes out of range.
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    bool AtStatementEnd(std::size_t ahead = 0) const
    {
        const Tok k = Peek(ahead).kind;
        return k == Tok::Semi || k == Tok::End;
    }

    // Names up to the end of the statement (command form).
    bool ParseNameList(std::vector<int>& names, std::string& error)
    {
        while (!AtStatementEnd()) {
            if (Peek().kind != Tok::Name) {
                error = "expected a variable name";
                return false;
            }
            // Names are interned while parsing, so their variable slots exist before any statement
            // runs.
            names.push_back(Host::Get().Intern(Peek().text));
            ++pos_;
        }
        if (names.empty()) {
            error = "expected a variable name";
            return false;
        }
        return true;
    }

    bool ParseStatement(Statement& st, std::string& error)
    {
        const Token& first = Peek();
        // Command form is a name followed by another name or by the statement's end: "global A B"
        // qualifies, while "clear=ishandle(h)" is a call that assigns to a variable named clear; a
        // bare "clear" fails in ParseNameList for want of names.
        const bool command = first.kind == Tok::Name && (Peek(1).kind == Tok::Name || AtStatementEnd(1));
        if (command && first.text == "global") {
            ++pos_;
            st.kind = Statement::Kind::Global;
            return ParseNameList(st.names, error);
        }
        if (command && first.text == "clear") {
            ++pos_;
            st.kind = Statement::Kind::Clear;
            // "clear global" with nothing after it also fails, since global is taken as the
            // keyword here.
            if (Peek().kind == Tok::Name && Peek().text == "global") {
                ++pos_;
                st.kind = Statement::Kind::ClearGlobal;
            }
            return ParseNameList(st.names, error);
        }
        return ParseCall(st, error);
    }

    bool ParseCall(Statement& st, std::string& error)
    {
        std::vector<int> outputs;
        if (Peek().kind == Tok::Name) {
            outputs.push_back(Host::Get().Intern(Peek().text));
            ++pos_;
        } else if (Peek().kind == Tok::LBracket) {
            ++pos_;
            // Commas between outputs are optional, so [X Y] and [X,Y] parse alike; reaching the
            // end before ']' fails as a non-name.
            while (Peek().kind != Tok::RBracket) {
                if (Peek().kind != Tok::Name) {
                    error = "expected a variable name in the output list";
                    return false;
                }
                outputs.push_back(Host::Get().Intern(Peek().text));
                ++pos_;
                if (Peek().kind == Tok::Comma) ++pos_;
            }
            ++pos_;
            if (outputs.empty()) {
                error = "empty output list";
                return false;
            }
        } else {
            error = "statement not understood";
            return false;
        }
        if (Peek().kind != Tok::Assign) {
            error = "expected '='";
            return false;
        }
        ++pos_;
        // The function name must be followed directly by '(', so "X=f" is rejected.
        if (Peek().kind != Tok::Name || Peek(1).kind != Tok::LParen) {
            error = "expected a function call after '='";
            return false;
        }
        const std::string fname = Peek().text;
        // Skips the function name and '('.
        pos_ += 2;
        std::vector<Arg> args;
        if (Peek().kind != Tok::RParen) {
            for (;;) {
                Arg a;
                if (Peek().kind == Tok::Name) {
                    a.id = Host::Get().Intern(Peek().text);
                } else if (Peek().kind == Tok::Text) {
                    // A quoted argument becomes a character array here, once, and every run of the
                    // cached statement reuses it.
                    a.text.reset(CreateString(Peek().text));
                } else {
                    error = "expected a variable or a quoted text as argument";
                    return false;
                }
                ++pos_;
                args.push_back(std::move(a));
                if (Peek().kind == Tok::Comma) { ++pos_; continue; }
                if (Peek().kind == Tok::RParen) break;
                error = "expected ',' or ')'";
                return false;
            }
        }
        // Skips the closing ')'; a statement such as "X=f(a) b" fails just below.
        ++pos_;
        if (!AtStatementEnd()) {
            error = "unexpected text after ')'";
            return false;
        }

        st.names = std::move(outputs);
        st.args = std::move(args);
        // Unknown functions and wrong argument counts fail when the statement runs.
        const FuncInfo* info = nullptr;
        for (const auto& f : kFunctions)
            if (fname == f.name) info = &f;
        // Parsing still succeeds; the statement is stored as Fail, so the run stops there.
        // Example: "[A,B]=get_param(h,'Name')" fails with "too many output arguments for
        // get_param", while "[E,S]=zelmar_get_execsys2(h)" is a valid call that takes the first
        // two of three results.
        st.kind = Statement::Kind::Fail;
        if (!info) st.failure = "undefined function '" + fname + "'";
        else if (st.args.size() != info->args) st.failure = "wrong number of arguments to " + fname;
        else if (st.names.size() > info->outputs) st.failure = "too many output arguments for " + fname;
        else {
            st.kind = Statement::Kind::Call;
            st.func = info->func;
        }
        return true;
    }

    const std::vector<Token>& toks_;
    std::size_t pos_ = 0;
};

std::unique_ptr<Program> Compile(const std::string& text)
{
    auto program = std::make_unique<Program>();
    std::vector<Token> toks;
    std::string error;
    // A lexer or parser error drops the statements parsed so far, so a syntax error anywhere in
    // the text runs nothing.
    if (!Lex(text, toks, error) || !Parser(toks).Parse(*program, error)) {
        program->statements.clear();
        // The fallback keeps syntaxError non-empty, which is what marks the program as not
        // runnable.
        program->syntaxError = error.empty() ? "statement not understood" : error;
    }
    return program;
}

// ---- execution --------------------------------------------------------------

// The block handle an argument holds: a real 1x1 double.
bool HandleOf(const dqvArray* a, double& handle)
{
    // A handle must be a real 1x1 double; anything else, such as a text or a 1x2 matrix, names no
    // block.
    if (!a || dqvGetClassID(a) != dqvDOUBLE_CLASS || dqvIsComplex(a) || dqvGetNumberOfElements(a) != 1)
        return false;
    handle = dqvGetScalar(a);
    return true;
}

const BlockInfo* FindBlock(const dqvArray* a)
{
    double handle = 0.0;
    if (!HandleOf(a, handle)) return nullptr;
    return Host::Get().blocks.Find(handle);
}

bool TextOf(const dqvArray* a, std::string& out)
{
    if (!a || dqvGetClassID(a) != dqvCHAR_CLASS) return false;
    const auto& chars = a->data()->chars;
    // The characters carry no terminator and an empty array's data is null, so the length is
    // passed explicitly and an empty array copies from "" instead of null.
    out.assign(chars.size() > 0 ? chars.data() : "", chars.size());
    return true;
}

// Runs one function; fills `results` (as many as the function yields).
bool RunFunction(Func func, const std::array<const dqvArray*, 2>& args, std::array<ArrayPtr, 3>& results,
                 std::string& error)
{
    // A forced failure is checked before the arguments, so it wins even over an invalid handle.
    if (gFails[static_cast<int>(func)]) {
        error = std::string(kFunctions[static_cast<int>(func)].name) + " failed";
        return false;
    }
    switch (func) {
    case Func::IsHandle: {
        // ishandle never fails on its argument: anything that is not a known block handle yields
        // false.
        results[0].reset(CreateLogicalScalar(FindBlock(args[0]) != nullptr));
        return true;
    }
    case Func::GetParam: {
        const BlockInfo* block = FindBlock(args[0]);
        if (!block) {
            error = "get_param: invalid block handle";
            return false;
        }
        std::string param;
        if (!TextOf(args[1], param)) {
            error = "get_param: the parameter name must be a text";
            return false;
        }
        if (param == "MaskType") {
            // MaskType is optional per block, and a block without one fails the call, while Name
            // always succeeds.
            if (!block->maskType) {
                error = "get_param: block has no parameter 'MaskType'";
                return false;
            }
            results[0].reset(CreateString(*block->maskType));
            return true;
        }
        if (param == "Name") {
            results[0].reset(CreateString(block->name));
            return true;
        }
        error = "get_param: block has no parameter '" + param + "'";
        return false;
    }
    case Func::ExecSys: {
        const BlockInfo* block = FindBlock(args[0]);
        if (!block) {
            error = "zelmar_get_execsys2: invalid block handle";
            return false;
        }
        // A block with no exec-system entry fails the call.
        if (!block->execSystem) {
            error = "zelmar_get_execsys2: the script failed";
            return false;
        }
        // Results come in order: the error text, then execSys, then sysType; a statement with
        // fewer outputs keeps only the leading ones.
        results[0].reset(CreateString(block->execSystem->error));
        results[1].reset(CreateString(block->execSystem->execSys));
        results[2].reset(CreateString(block->execSystem->sysType));
        return true;
    }
    }
    // Reached only for a Func value outside the switch.
    error = "unknown function";
    return false;
}

bool RunStatement(const Statement& st, std::string& error)
{
    Host& host = Host::Get();
    switch (st.kind) {
    case Statement::Kind::Global:
        // Declaring globals, clearing globals and clearing variables act on interned ids and
        // cannot fail.
        for (int id : st.names) host.DeclareGlobal(id);
        return true;
    case Statement::Kind::ClearGlobal:
        for (int id : st.names) host.ClearGlobal(id);
        return true;
    case Statement::Kind::Clear:
        for (int id : st.names) host.ClearCaller(id);
        return true;
    case Statement::Kind::Fail:
        error = st.failure;
        return false;
    case Statement::Kind::Call:
        break;
    }

    std::array<const dqvArray*, 2> args{};
    // Parsing admits a Call only with the function's exact argument count, at most two, so args
    // holds them all.
    for (std::size_t i = 0; i < st.args.size(); ++i) {
        const Arg& a = st.args[i];
        if (a.text) {
            args[i] = a.text.get();
            continue;
        }
        // Variables are read from the caller workspace, which for a name declared global is the
        // global value; an unset one fails the statement before the function runs.
        Variable* v = host.Resolve(Workspace::Caller, a.id);
        if (!v) {
            error = "undefined variable in argument " + std::to_string(i + 1);
            return false;
        }
        // Borrowed: the variable keeps ownership for the length of the call.
        args[i] = v->value.get();
    }
    // Results are gathered first and stored only after RunFunction succeeds, so a failing
    // statement assigns nothing; unclaimed results are recycled when the array goes out of scope.
    std::array<ArrayPtr, 3> results;
    if (!RunFunction(st.func, args, results, error)) return false;
    for (std::size_t i = 0; i < st.names.size(); ++i)
        host.Store(host.Target(Workspace::Caller, st.names[i]), std::move(results[i]));
    return true;
}

struct Evaluator {
    // Keyed by the exact statement text; syntax errors are cached too, so a bad text is parsed
    // only once.
    std::unordered_map<std::string, std::unique_ptr<Program>> cache;
    std::string key;          // reused so that a cached lookup allocates nothing
    std::string lastError;
};

Evaluator& Eval()
{
    // One evaluator for the process, made on first use.
    static Evaluator e;
    return e;
}

} // namespace

int Evaluate(const char* text)
{
    Evaluator& ev = Eval();
    ev.lastError.clear();
    if (!text) {
        ev.lastError = "no statement";
        return 1;
    }
    // Copied into the reused key, which keeps its capacity after the first long text.
    ev.key.assign(text);
    auto it = ev.cache.find(ev.key);
    if (it == ev.cache.end()) {
        // Texts the blockset sends are few and fixed; a flood of others only
        // costs re-parsing once the cache has been dropped.
        if (ev.cache.size() >= 4096) ev.cache.clear();
        // Compiled only on a miss; the program lives until the cache is cleared.
        it = ev.cache.emplace(ev.key, Compile(ev.key)).first;
    }
    const Program& program = *it->second;
    if (!program.syntaxError.empty()) {
        ev.lastError = program.syntaxError;
        return 1;
    }
    for (const Statement& st : program.statements) {
        // Stops at the first failing statement; the effects of the statements before it remain.
        if (!RunStatement(st, ev.lastError)) return 1;
    }
    return 0;
}

void SetFunctionFailure(const std::string& name, bool fails)
{
    // A name matching no function changes nothing; a match sets or clears its failure flag until
    // the next call.
    for (const auto& f : kFunctions)
        if (name == f.name) gFails[static_cast<int>(f.func)] = fails;
}

const std::string& LastEvaluationError()
{
    // The reference stays valid, but its contents change with the next Evaluate, which clears it
    // first.
    return Eval().lastError;
}

} // namespace quillon
