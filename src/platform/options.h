// Command-line options parsed as getopt_long does: short options bundled (-qj2), long ones
// with "=" or the next argument, unique abbreviations, "--" ending the options, operands
// anywhere.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace merk {

struct TOptionDef {
    std::string_view Long; // without "--"; empty: none
    char Short = 0;        // 0: none
    bool TakesArgument = false;
};

struct TParsedOption {
    std::size_t Index = 0; // into the option definitions
    std::string Argument;
};

struct TParsedArgs {
    std::vector<TParsedOption> Options; // in the order given
    std::vector<std::string> Operands;
    // The first mistake in words, as GNU tools say it ("unrecognized option '--x'"); empty:
    // none. Parsing stops at it; the options before it are kept.
    std::string Problem;
};

// Parses `args` (without the program's name) against `defs`.
TParsedArgs ParseOptions(const std::vector<std::string>& args, std::span<const TOptionDef> defs);

} // namespace merk
