// Each rewritten fragment gives what the original gives, as the language's own interpreter works
// them out (node, python3, php, sqlite3, and our tessolin-eval for VBScript); a test whose
// interpreter is missing is skipped.
#include "core/rewrite/Rewrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rewrite::Host;

struct Pair {
    std::string before;
    std::string after;
};

// Every fragment rewritten; each must have had something to replace.
std::vector<Pair> rewritten(const std::vector<std::string_view>& fragments, Host host)
{
    std::vector<Pair> out;
    for (std::string_view fragment : fragments) {
        const rewrite::Rewritten r = rewrite::rewriteScript(fragment, host);
        EXPECT_FALSE(r.replaced.empty()) << fragment;
        out.push_back({std::string(fragment), r.text});
    }
    return out;
}

bool have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` with `script` as the file named by {} in it; its standard output, line by line.
std::vector<std::string> run(const std::string& command, const std::string& script)
{
    char folder[] = "/tmp/tessolin-exactness-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return {};
    const std::string file = std::string(folder) + "/script";
    std::ofstream(file, std::ios::binary) << script;
    std::string line = command;
    line.replace(line.find("{}"), 2, file);
    std::vector<std::string> lines;
    if (FILE* pipe = ::popen((line + " 2>&1").c_str(), "r")) {
        std::string out;
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    std::remove(file.c_str());
    ::rmdir(folder);
    return lines;
}

// The interpreter answers one line per pair: "same", or what each gave.
void expectSame(const std::vector<Pair>& pairs, const std::vector<std::string>& answers)
{
    ASSERT_EQ(answers.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(answers[i], "same") << pairs[i].before << "\n  became " << pairs[i].after;
}

TEST(Exactness, JavaScriptInNode)
{
    if (!have("node"))
        GTEST_SKIP() << "node is not installed";
    const std::vector<Pair> pairs = rewritten(
        {
            "String.fromCharCode(72,105)",
            "String.fromCharCode(72)+String.fromCharCode(105)",
            "String . fromCharCode (0x41, 60 + 6, (3 * 20) + 7, -(-68))",
            "String.fromCharCode(39, 34, 92, 10, 13, 9, 0, 127, 128, 233, 255)",
            "5 - String.fromCharCode(49) + String.fromCharCode(50)",
            "1 + 2 + String.fromCharCode(49) + String.fromCharCode(50)",
            "(+String.fromCharCode(49) + String.fromCharCode(50) + String.fromCharCode(51))",
            "String.fromCharCode(49) + String.fromCharCode(50).length",
            "String.fromCharCode(50) + String.fromCharCode(51) - 1",
            "String.fromCharCode(50) + String.fromCharCode(51) * 2",
            "2 * String.fromCharCode(51) + String.fromCharCode(52)",
            "typeof String.fromCharCode(49) + String.fromCharCode(50)",
            "!String.fromCharCode(48) + String.fromCharCode(49)",
            "[String.fromCharCode(49), String.fromCharCode(50) + String.fromCharCode(51)]",
            "String.fromCharCode(72) + String.fromCharCode(105) === 'Hi'",
            "eval(String.fromCharCode(83,116,114,105,110,103,46,102,114,111,109,67,104,97,114,67,"
            "111,100,101,40,"
            "51,57,41))",
            "eval(\"String.fromCharCode(34, 39, 92)\")",
        },
        Host::JavaScript);
    std::string script =
        "const show = (f) => { try { return JSON.stringify(f()); } catch (e) { return 'error ' + "
        "e.constructor.name; } };\nconst pairs = [\n";
    for (const Pair& p : pairs)
        script += "[() => (" + p.before + "), () => (" + p.after + ")],\n";
    script += "];\nfor (const [a, b] of pairs) { const x = show(a), y = show(b); console.log(x === "
              "y ? 'same' : "
              "'differ ' + x + ' ' + y); }\n";
    expectSame(pairs, run("node {}", script));
}

TEST(Exactness, PythonInPython3)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::vector<Pair> pairs = rewritten(
        {
            "chr(72)+chr(105)",
            "chr(0x41) + chr(60 + 6) + chr((3 * 20) + 7)",
            "chr(0)+chr(39)+chr(34)+chr(92)+chr(10)+chr(13)+chr(9)+chr(127)+chr(128)+chr(255)",
            "2*chr(65)+chr(66)",
            "2*chr(65)+chr(66)+chr(67)",
            "chr(65)+chr(66)*3",
            "'x' + chr(49) + chr(50)",
            "not chr(65) + chr(66)",
            "chr(49) + chr(50) in '123'",
            "chr(49) + chr(50) if True else ''",
            "[chr(49) + chr(50), chr(51)]",
            "chr(72) + chr(105) == 'Hi'",
            "eval(chr(99)+chr(104)+chr(114)+chr(40)+chr(51)+chr(57)+chr(41))",
            "chr (72) + \\\n chr(105)",
        },
        Host::Python);
    std::string script =
        "def show(f):\n    try:\n        return repr(f())\n    except Exception as e:\n"
        "        return 'error ' + type(e).__name__\npairs = [\n";
    for (const Pair& p : pairs)
        script += "(lambda: (" + p.before + "), lambda: (" + p.after + ")),\n";
    script += "]\nfor a, b in pairs:\n    x, y = show(a), show(b)\n    print('same' if x == y else "
              "'differ ' + x + "
              "' ' + y)\n";
    expectSame(pairs, run("python3 {}", script));
}

TEST(Exactness, PhpInPhp)
{
    if (!have("php"))
        GTEST_SKIP() << "php is not installed";
    const std::vector<Pair> pairs = rewritten(
        {
            "chr(115).chr(121).chr(115)",
            "CHR(36).Chr(10).chr(92).chr(39).chr(34).chr(0).chr(255)",
            "chr(0x41) . chr(60+6)",
            "'a' . chr(65) . chr(66)",
            "1 + chr(50) . chr(51) . chr(52)",
            "chr(50) . chr(51) + 1",
            "2 * chr(51) . chr(52)",
            "chr(72) . chr(105) === 'Hi'",
            "chr(36) . chr(120)",
        },
        Host::Php);
    std::string script =
        "<?php\nfunction show($f) { try { return var_export($f(), true); } catch (Throwable $e) "
        "{ return 'error ' . get_class($e); } }\n$pairs = [\n";
    for (const Pair& p : pairs)
        script += "[function() { return (" + p.before + "); }, function() { return (" + p.after +
            "); }],\n";
    script += "];\nforeach ($pairs as $p) { $x = show($p[0]); $y = show($p[1]); echo ($x === $y ? "
              "'same' : "
              "\"differ $x $y\"), \"\\n\"; }\n";
    expectSame(pairs, run("php -n -d error_reporting=0 {}", script));
}

TEST(Exactness, SqlInSqlite)
{
    if (!have("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    const std::vector<Pair> pairs = rewritten(
        {
            "char(72,105)",
            "CHAR(72) || CHAR(105)",
            "char(39) || char(65) || char(0x42)",
            "'x' || char(65) || char(66)",
            "char(65) || char(66) || 1",
            "1 + char(50) || char(51)",
            "char(50) || char(51) * 2",
            "char(65)||char(66) = 'AB'",
            "char(65) || char(66) + char(67) || char(68)",
            "char(72, 60 + 5, (3 * 20) + 7)",
        },
        Host::Sql);
    std::string script;
    for (const Pair& p : pairs)
        script += "SELECT CASE WHEN quote((" + p.before + ")) IS quote((" + p.after +
            ")) THEN 'same' ELSE 'differ ' || "
            "quote((" +
            p.before + ")) || ' ' || quote((" + p.after + ")) END;\n";
    expectSame(pairs, run("sqlite3 :memory: < {}", script));
}

TEST(Exactness, VBScriptInTessolinEval)
{
    const std::vector<Pair> pairs = rewritten(
        {
            "Chr(72) & Chr(105)",
            "ChrW(72) & Chr (&H69) & Chr(30 + 3)",
            "Chr(34) & Chr(65) & Chr(34)",
            "1 + Chr(50) + Chr(51)",
            "Chr(50) + Chr(51)",
            "\"a\" & Chr(49) + Chr(50)",
            "Chr(97)&Chr(98)&Chr(13)&Chr(99)",
            "Chr(65) & Chr(66) + 1",
            "2 * Chr(51) & Chr(52)",
            "Chr(53) - Chr(50) & Chr(49)",
            "Chr(65) & Chr(66) = \"AB\"",
            "Chr(49) & Chr(50) * 2",
            "Chr(49) & Chr(50) Mod 3",
            "Chr(72) & Chr(105) + Chr(33) & Chr(63)",
        },
        Host::VBScript);
    std::string script;
    for (const Pair& p : pairs)
        script += p.before + "\n" + p.after + "\n";
    const std::vector<std::string> answers = run(TESSOLIN_EVAL " < {}", script);
    ASSERT_EQ(answers.size(), 2 * pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(answers[2 * i], answers[2 * i + 1])
            << pairs[i].before << "\n  became " << pairs[i].after;
}

} // namespace
