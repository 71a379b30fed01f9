// tessolin-decode's command line: the options table, and the arguments it parses into.
#include "front/tools/DecodeArguments.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/Decoding.h"
#include "core/rewrite/Rewrite.h"
#include "front/tools/OptionTable.h"
#include "front/tools/Version.h"

#include <getopt.h>

#include <array>

namespace cli {

namespace {

// What the options have said so far; the separator is checked once they all have.
struct Parsing {
    DecodeArguments arguments;
    std::optional<std::string> separator;
    std::optional<std::string> candidates;
    std::optional<std::string> jobs;
    bool equation = false;
    bool help = false;
    bool version = false;
};

struct DecodeOption {
    OptionRow row;
    void (*apply)(Parsing& parsing, const char* value);
};

// In the order --help lists them.
const std::array kOptions = {
    DecodeOption{{"separator", 's', "TEXT",
                     "the text between the codes (required); \\n, \\r, \\t and \\\\\n"
                     "stand for a line feed, a carriage return, a tab and a\n"
                     "backslash"},
        [](Parsing& p, const char* value) { p.separator = value; }},
    DecodeOption{{"equation", 'e', "TEXT",
                     "an expression in which %CHARCODE% stands for each code,\n"
                     "e.g. \"%CHARCODE% Xor 7\" (default: %CHARCODE%, the codes\n"
                     "themselves), and %INDEX% for its number, from 0 in each\n"
                     "input, e.g. \"%CHARCODE% Xor (%INDEX% Mod 256)\""},
        [](Parsing& p, const char* value) {
            p.arguments.equation = codepage::fromUtf8(value);
            p.equation = true;
        }},
    DecodeOption{{"utf8", 0, "",
                     "write the text to standard output as UTF-8 instead of\n"
                     "one Windows-1252 byte per code"},
        [](Parsing& p, const char*) { p.arguments.utf8 = true; }},
    DecodeOption{{"extract", 0, "",
                     "read each input as script or log text, find every\n"
                     "character-code array in it (String.fromCharCode(...),\n"
                     "Chr(..) & Chr(..), [72,105], 0x48,0x69,0x21, ...) and\n"
                     "write one record per array: its text and CR LF;\n"
                     "-s is not needed; exit status 1 when none is found"},
        [](Parsing& p, const char*) { p.arguments.extract = true; }},
    DecodeOption{{"rewrite", 0, "",
                     "write each input back whole with every constant\n"
                     "character-code expression (String.fromCharCode(72,105),\n"
                     "Chr(72) & Chr(105), [char]72+[char]105,\n"
                     "CHAR(72)+CHAR(105), chr(72)+chr(105), chr(72).chr(105))\n"
                     "replaced by the string literal it stands for, in the\n"
                     "script's own language; every other byte is kept and\n"
                     "nothing is run; exit status 1 when an input has nothing\n"
                     "to replace"},
        [](Parsing& p, const char*) { p.arguments.rewrite = true; }},
    DecodeOption{{"in-place", 0, "",
                     "with --rewrite, write each FILE back instead of to\n"
                     "standard output: through a new file in its folder and a\n"
                     "rename, its mode kept, a symbolic link's target\n"
                     "replaced; a file with more than one hard link is\n"
                     "refused, and on any failure the file is left untouched"},
        [](Parsing& p, const char*) { p.arguments.inPlace = true; }},
    DecodeOption{{"language", 0, "NAME",
                     "with --rewrite, read every input as NAME: javascript,\n"
                     "vbscript, powershell, sql, python, php, html, csharp,\n"
                     "shell or batch (default: from the file's extension,\n"
                     "else from the patterns in the text)"},
        [](Parsing& p, const char* value) { p.arguments.language = value; }},
    DecodeOption{{"unicode", 0, "",
                     "read every code as a Unicode scalar value (0 to\n"
                     "0x10FFFF, surrogates excluded) and write UTF-8; without\n"
                     "it codes are 0 to 255 in Windows-1252, as in the window"},
        [](Parsing& p, const char*) { p.arguments.unicode = true; }},
    DecodeOption{{"append", 0, "FILE",
                     "instead of writing to standard output, append one\n"
                     "record per input to FILE as Save Output does: the text\n"
                     "in Windows-1252 and CR LF, created when missing; each\n"
                     "record is built in memory and appended at once"},
        [](Parsing& p, const char* value) { p.arguments.append = value; }},
    DecodeOption{{"report", 0, "",
                     "tell on standard error, per input, how many elements\n"
                     "were seen and skipped, and why the first few were; with\n"
                     "--rewrite, one line per replaced expression\n"
                     "(line:column, its first 40 characters, the literal) and\n"
                     "a count"},
        [](Parsing& p, const char*) { p.arguments.report = true; }},
    DecodeOption{{"find-key", 0, "",
                     "instead of decoding, list the equations that turn the\n"
                     "codes into text, best first, one per line: the score\n"
                     "(the mean natural-log probability per character; below\n"
                     "-5.5 nothing reads like text), a tab, the equation as -e\n"
                     "takes it, a tab, the first 60 characters it gives, a\n"
                     "tab, and the separator as -s takes it; without -s the\n"
                     "separator is proposed too; with --unicode texts in one\n"
                     "other script (Cyrillic, Greek, Hebrew, Arabic, CJK...)\n"
                     "count as well"},
        [](Parsing& p, const char*) { p.arguments.findKey = true; }},
    DecodeOption{{"candidates", 0, "N", "with --find-key, list at most N equations (default 5)"},
        [](Parsing& p, const char* value) { p.candidates = value; }},
    DecodeOption{{"recursive", 'r', "",
                     "read every regular file under each FILE that is a\n"
                     "folder, in path order (the current folder when no FILE\n"
                     "is given); symbolic links inside folders are skipped"},
        [](Parsing& p, const char*) { p.arguments.recursive = true; }},
    DecodeOption{{"follow-links", 'L', "", "with -r, follow symbolic links inside folders too"},
        [](Parsing& p, const char*) { p.arguments.followLinks = true; }},
    DecodeOption{{"jobs", 'j', "N",
                     "work on N inputs at once (default: one per processor);\n"
                     "the output is the same whatever N is"},
        [](Parsing& p, const char* value) { p.jobs = value; }},
    DecodeOption{{"with-filename", 'H', "",
                     "write the input's name and a tab before each record on\n"
                     "standard output (standard input is \"(standard input)\")"},
        [](Parsing& p, const char*) { p.arguments.withFilename = true; }},
    DecodeOption{{"json", 0, "",
                     "write one JSON object per line on standard output\n"
                     "instead of the records: one per input, per array with\n"
                     "--extract, per equation with --find-key; with --rewrite\n"
                     "one per replaced expression instead of the --report\n"
                     "lines (the fields are in the man page and the JSON\n"
                     "Schema tessolin-decode.schema.json)"},
        [](Parsing& p, const char*) { p.arguments.json = true; }},
    DecodeOption{{"text-only", 0, "",
                     "with --extract, skip every input that holds a NUL byte\n"
                     "in its first 32 KiB, as binary files do"},
        [](Parsing& p, const char*) { p.arguments.textOnly = true; }},
    DecodeOption{
        {"help", 'h', "", "show this help"}, [](Parsing& p, const char*) { p.help = true; }},
    DecodeOption{{"version", 0, "", "show the program's name and version"},
        [](Parsing& p, const char*) { p.version = true; }},
};

constexpr const char kUsage[] =
    "Usage: tessolin-decode -s SEPARATOR [-e EQUATION] [OPTION]... [FILE]...\n"
    "  or:  tessolin-decode --extract [-e EQUATION] [OPTION]... [FILE]...\n"
    "  or:  tessolin-decode --find-key [-s SEPARATOR] [OPTION]... [FILE]...\n"
    "  or:  tessolin-decode --rewrite [--in-place] [OPTION]... [FILE]...\n"
    "Decode character-code arrays such as 72,105 into text as Tessolin's Decode does.\n\n";

constexpr const char kAfterOptions[] =
    "\nWith no FILE, or when FILE is -, read standard input. Inputs and arguments are\n"
    "UTF-8. An input in which the separator does not occur decodes to nothing.\n"
    "With --extract, -e applies to every code of every array and %INDEX% counts\n"
    "from 0 in each array.\n\n"
    "--find-key tries these encodings of each plain code c (i is the element's number\n"
    "from 0, empty elements counted) and proposes the inverse: c itself; c + k and\n"
    "c - k; c Xor k (k up to 65535); a * c + b and a * (c + s) for a from 2 to 7;\n"
    "c + a * i + b (a from -3 to 3); c Xor (i Mod 256); c Xor a repeating key of 2\n"
    "to 16 bytes (with 8 characters per key byte, any 2-byte key from 16); c plus a\n"
    "repeating key, wrapping at 256; (c + a) Xor k and (c Xor a) + k; every byte\n"
    "rotated by 1 to 7 bits, alone or then Xor k. Codes that decode to a known kind\n"
    "of file (PE, ELF, ZIP, PDF, gzip, 7-Zip, cabinet, OLE) score 0 and are named in\n"
    "the preview, their key worked out from the file's known bytes. Every equation\n"
    "listed was checked by decoding the whole input with it, and gives codes 9, 10,\n"
    "13, 32 to 126 and Windows-1252's letters and signs from 128 to 255 only, or such\n"
    "a file. When none is found, or the best scores below -5.5, it says so on\n"
    "standard error; the exit status is still 0. The codes may be decimal, hex\n"
    "(48 69, 0x48, \\x48, %48, &H48, \\u0048) or octal (\\110, &O110); the equation\n"
    "then reads them, e.g. CLng(\"&H%CHARCODE%\") with the separator \\x.\n\n"
    "--extract --find-key looks for the key of every array whose codes do not read\n"
    "as text as they stand, and when the best equation's text reads as text (a score\n"
    "of -5.5 or more) or is a file of a known kind, that text is the array's record;\n"
    "other arrays are decoded as they are. With --unicode, codes read as code points\n"
    "count as text as they do for --find-key --unicode.\n\n"
    "--rewrite takes the language of each FILE from its extension (.js .vbs .vba\n"
    ".bas .ps1 .psm1 .sql .py .php .html .htm .cs .sh .bat .cmd), else from the\n"
    "patterns in the text. A chain (Chr(72) & Chr(105)) becomes one literal only\n"
    "where that keeps its value; a call with a variable, a code above 255 and an\n"
    "array of numbers stay as they are. Inside a string of the file, the new\n"
    "literal is escaped again for that string. UTF-8, Windows-1252 and UTF-16\n"
    "with a byte-order mark are written back in their own encoding.\n\n"
    "Exit status: 0 done; 1 an input or the output failed, --extract found no\n"
    "array, or --rewrite had nothing to replace in an input; 2 wrong usage or no\n"
    "separator; 3 the equation lacks %CHARCODE%; 4 the script engine is\n"
    "unavailable.\n";

// getopt_long's code for a long-only option: past every character.
constexpr int kLongOnly = 256;

ToolExit usage(const std::string& text) { return usageError(kDecodeProgram, text, kDecodeUsage); }

// A number from 1 to `most` written in decimal digits only, or 0.
size_t countOf(const std::string& text, size_t most)
{
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const auto n = size_t(std::stoi(text));
    return n <= most ? n : 0;
}

// The option getopt_long stopped at.
std::string offending(char** argv)
{
    if (optopt > 0 && optopt < 256)
        return std::string("-") + char(optopt);
    return argv[optind - 1];
}

// --rewrite's own rules: what it cannot be combined with, and its options' values.
std::optional<ToolExit> checkRewrite(const Parsing& parsing)
{
    const DecodeArguments& arguments = parsing.arguments;
    if (!arguments.rewrite)
        return usage(arguments.inPlace ? "--in-place goes with --rewrite"
                                       : "--language goes with --rewrite");
    if (parsing.equation || parsing.separator || arguments.append || arguments.extract ||
        arguments.findKey || arguments.unicode || arguments.utf8 || arguments.withFilename ||
        arguments.textOnly)
        return usage("--rewrite cannot be combined with -e, -s, --append, --extract, --find-key, "
                     "--unicode, --utf8, -H or --text-only");
    if (!arguments.language.empty() && !rewrite::hostFromName(arguments.language))
        return usage("--language takes javascript, vbscript, powershell, sql, python, php, html, "
                     "csharp, shell or batch");
    if (arguments.inPlace) {
        if (arguments.inputs.empty())
            return usage("--in-place needs a FILE");
        for (const std::string& input : arguments.inputs)
            if (input == "-")
                return usage("--in-place cannot write back standard input");
    }
    return std::nullopt;
}

} // namespace

std::string decodeHelp()
{
    std::array<OptionRow, kOptions.size()> rows;
    for (size_t i = 0; i < kOptions.size(); ++i)
        rows[i] = kOptions[i].row;
    return kUsage + optionHelp(rows) + kAfterOptions;
}

std::optional<std::u16string> unescapeSeparator(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'\\': out.push_back(u'\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::variant<DecodeArguments, ToolExit> parseDecodeArguments(const std::vector<std::string>& args)
{
    std::vector<option> longOptions;
    std::string shortOptions = ":"; // a missing value answers ':', not '?'
    for (size_t i = 0; i < kOptions.size(); ++i) {
        const OptionRow& row = kOptions[i].row;
        const bool value = !row.valueName.empty();
        const int code = row.shortName ? row.shortName : kLongOnly + int(i);
        longOptions.push_back(
            {row.longName.data(), value ? required_argument : no_argument, nullptr, code});
        if (row.shortName)
            shortOptions += std::string(1, row.shortName) + (value ? ":" : "");
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long permutes what it is given, so it gets copies.
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), kDecodeProgram);
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = int(copies.size());

    Parsing parsing;
    parsing.arguments.equation = std::u16string(decoder::kToken);
    optind = 0; // starts getopt_long afresh, for a process that parses more than once
    opterr = 0;
    for (;;) {
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1)
            break;
        if (c == ':')
            return usage("option '" + offending(argv.data()) + "' needs a value");
        const DecodeOption* found = nullptr;
        for (size_t i = 0; i < kOptions.size(); ++i) {
            const char shortName = kOptions[i].row.shortName;
            if ((shortName && c == shortName) || c == kLongOnly + int(i))
                found = &kOptions[i];
        }
        if (!found)
            return usage("unknown option '" + offending(argv.data()) + "'");
        found->apply(parsing, optarg);
        if (parsing.help)
            return ToolExit{kDecodeDone, decodeHelp(), {}};
        if (parsing.version)
            return ToolExit{kDecodeDone, std::string(kDecodeProgram) + " " + kVersion + "\n", {}};
    }
    DecodeArguments& arguments = parsing.arguments;
    for (int i = optind; i < argc; ++i)
        arguments.inputs.emplace_back(argv[size_t(i)]);
    if (parsing.separator) {
        std::optional<std::u16string> unescaped =
            unescapeSeparator(codepage::fromUtf8(*parsing.separator));
        if (!unescaped)
            return usage("the separator has a backslash that is not one of \\n, \\r, \\t, \\\\");
        arguments.separator = std::move(*unescaped);
    }
    if (arguments.rewrite || arguments.inPlace || !arguments.language.empty())
        if (std::optional<ToolExit> wrong = checkRewrite(parsing))
            return *wrong;
    if (arguments.separator.empty() && !arguments.extract && !arguments.findKey &&
        !arguments.rewrite)
        return ToolExit{
            kDecodeUsage, {}, codepage::toUtf8(decoder::missingSeparatorMessage()) + "\n"};
    if (parsing.candidates) {
        if (!arguments.findKey)
            return usage("--candidates goes with --find-key");
        arguments.candidates = countOf(*parsing.candidates, 9999);
        if (!arguments.candidates)
            return usage("--candidates needs a number from 1 to 9999");
    }
    if (parsing.jobs) {
        arguments.jobs = countOf(*parsing.jobs, 1024);
        if (!arguments.jobs)
            return usage("--jobs needs a number from 1 to 1024");
    }
    if (arguments.followLinks && !arguments.recursive)
        return usage("-L goes with -r");
    if (arguments.textOnly && !arguments.extract)
        return usage("--text-only goes with --extract");
    if (arguments.findKey && arguments.extract && (parsing.equation || arguments.report))
        return usage("--extract --find-key cannot be combined with -e or --report");
    if (arguments.findKey && !arguments.extract &&
        (parsing.equation || arguments.append || arguments.report))
        return usage("--find-key cannot be combined with -e, --append or --report");
    if (arguments.unicode && arguments.append)
        return usage("--unicode cannot be combined with --append, whose records are "
                     "Windows-1252");
    if (arguments.append && arguments.append->empty())
        return usage("--append needs a file name");
    // The appender takes names as text: a name that is not UTF-8 would name another file.
    if (arguments.append &&
        codepage::toUtf8(codepage::fromUtf8(*arguments.append)) != *arguments.append)
        return usage("--append needs a file name in UTF-8");
    return arguments;
}

} // namespace cli
