// launcher-skin: the operator's skin compiler.
#include "skin/SkinCompiler.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = R"(Usage:
  launcher-skin compile <skin.txt> -o <package> [--raw]
  launcher-skin decompile <package> -o <skin.txt> [--pictures <folder>] [--raw]
  launcher-skin --help

compile    reads the text form of a skin and writes the skin package: the component stream,
           compressed with zlib and enciphered with the skin key of this build.
decompile  writes the text form of a skin package.

Options:
  -o <file>            output file (required)
  --pictures <folder>  (decompile) write each picture as an image file into <folder> and refer to
                       it with @picture(...); without it pictures stay hexadecimal
  --raw                the package side is a plain component stream (no zlib, no cipher)

Text form:
  object MainForm: TuForm          objects and child objects, closed by "end"
    Left = 10                      integers, 'texts'#13#10, identifiers, True/False, nil,
    Font.Style = [fsBold]          sets, lists ( ... ), collections < item ... end >,
    Picture.Data = @picture('art/bg.png')   image files relative to the text file,
    Blob = @file('data.bin')       binary data { 0A1B } or taken from any file
  end
  "//" starts a comment. Values whose stored type the plain notation would not keep are written
  with the type around them: Int16(5), Double(1.5), WString('x'), UTF8String('x'), Ident('x'),
  and decompiled skins use these forms where needed, so that they compile to the same bytes.

Exit status: 0 on success, 1 when the input cannot be compiled or decompiled, 2 on usage errors.
)";

struct Arguments
{
    std::string command;
    std::string input;
    std::string output;
    std::string pictures;
    bool raw = false;
};

int UsageError(const std::string& message)
{
    std::cerr << "launcher-skin: " << message << "\n(run launcher-skin --help for the usage)\n";
    return 2;
}

std::optional<Arguments> Parse(int argc, char** argv, std::string& error)
{
    Arguments arguments;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "-o" || arg == "--output") {
            auto v = value("-o");
            if (!v) {
                return std::nullopt;
            }
            arguments.output = *v;
        } else if (arg == "--pictures") {
            auto v = value("--pictures");
            if (!v) {
                return std::nullopt;
            }
            arguments.pictures = *v;
        } else if (arg == "--raw") {
            arguments.raw = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        error = "expected a command and one input file";
        return std::nullopt;
    }
    arguments.command = positional[0];
    arguments.input = positional[1];
    if (arguments.command != "compile" && arguments.command != "decompile") {
        error = "unknown command " + arguments.command;
        return std::nullopt;
    }
    if (arguments.output.empty()) {
        error = "missing -o <file>";
        return std::nullopt;
    }
    if (!arguments.pictures.empty() && arguments.command != "decompile") {
        error = "--pictures belongs to decompile";
        return std::nullopt;
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
            return 0;
        }
    }
    std::string error;
    auto arguments = Parse(argc, argv, error);
    if (!arguments) {
        return UsageError(error);
    }
    try {
        if (arguments->command == "compile") {
            auto package = CompileSkinFile(arguments->input, arguments->raw);
            WriteFileBytes(arguments->output, package.data(), package.size());
        } else {
            auto input = ReadFileBytes(arguments->input);
            auto text = DecompileSkin(input, arguments->raw, arguments->output, arguments->pictures);
            WriteFileBytes(arguments->output, text.data(), text.size());
        }
    } catch (const std::exception& failure) {
        std::cerr << "launcher-skin: " << arguments->input << ": " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
