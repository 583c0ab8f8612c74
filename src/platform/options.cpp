// The options parser over the system's getopt_long, its own messages in place of the
// library's (which would go straight to stderr).
#include "platform/options.h"

#include <getopt.h>

#include <algorithm>

namespace merk {

namespace {

constexpr int kLongOnly = 256; // getopt_long's value of a long option without a short one

// The long options `prefix` names, in the order of `defs`: the one it is exactly, else every
// one it abbreviates.
std::vector<std::string_view> LongMatches(std::span<const TOptionDef> defs,
                                          std::string_view prefix) {
    std::vector<std::string_view> matches;
    for (const TOptionDef& s : defs) {
        if (s.Long == prefix) return {s.Long};
        if (!s.Long.empty() && s.Long.starts_with(prefix)) matches.push_back(s.Long);
    }
    return matches;
}

// The words for the argument getopt_long refused: `arg` is the argument it stopped in. As the
// library says them: an ambiguous one as it was typed with its possibilities, one that takes
// no argument by its full name.
std::string LongProblem(std::span<const TOptionDef> defs, const std::string& arg) {
    const std::size_t equals = arg.find('=');
    const std::string name =
        arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const std::vector<std::string_view> matches = LongMatches(defs, name);
    if (matches.size() > 1) {
        std::string problem = "option '" + arg + "' is ambiguous; possibilities:";
        for (const std::string_view m : matches)
            problem += " '--" + std::string(m) + "'";
        return problem;
    }
    if (matches.size() == 1 && equals != std::string::npos)
        return "option '--" + std::string(matches.front()) + "' doesn't allow an argument";
    return "unrecognized option '--" + name + "'";
}

} // namespace

TParsedArgs ParseOptions(const std::vector<std::string>& args, std::span<const TOptionDef> defs) {
    TParsedArgs result;
    std::string shortOpts = ":";        // ':' first: a missing argument is told apart
    std::vector<std::string> longNames; // getopt_long wants them ended by a zero byte
    longNames.reserve(defs.size());
    for (const TOptionDef& s : defs)
        longNames.emplace_back(s.Long);
    std::vector<option> longOpts;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const TOptionDef& s = defs[i];
        if (s.Short != 0) {
            shortOpts += s.Short;
            if (s.TakesArgument) shortOpts += ':';
        }
        if (!s.Long.empty()) {
            longOpts.push_back({longNames[i].c_str(),
                                s.TakesArgument ? required_argument : no_argument, nullptr,
                                s.Short != 0 ? s.Short : kLongOnly + static_cast<int>(i)});
        }
    }
    longOpts.push_back({nullptr, 0, nullptr, 0});
    auto isShort = [&](int c) {
        return c > 0 && c < kLongOnly &&
               shortOpts.find(static_cast<char>(c), 1) != std::string::npos;
    };

    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.emplace_back("merkext");
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(owned.size());

    opterr = 0;
    optind = 0; // 0 starts afresh, the state of an earlier parse forgotten
    for (;;) {
        const int c = getopt_long(argc, argv.data(), shortOpts.c_str(), longOpts.data(), nullptr);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            // The long option refused is the last one before optind (processed options are
            // moved before it); a short one is known by optopt.
            std::string longArg;
            for (int k = std::min(optind, argc) - 1; k >= 1 && longArg.empty(); --k) {
                const std::string_view a = argv[static_cast<std::size_t>(k)];
                if (a.starts_with("--")) longArg = a;
            }
            const std::string_view last =
                argv[static_cast<std::size_t>(std::min(optind, argc) - 1)];
            if (c == ':') {
                result.Problem = last.starts_with("--")
                                     ? "option '" + longArg.substr(0, longArg.find('=')) +
                                           "' requires an argument"
                                     : std::string("option requires an argument -- '") +
                                           static_cast<char>(optopt) + "'";
            } else if (optopt == 0 || optopt >= kLongOnly || isShort(optopt)) {
                result.Problem = LongProblem(defs, longArg);
            } else {
                result.Problem =
                    std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
            }
            return result;
        }
        std::size_t def = 0;
        if (c >= kLongOnly) {
            def = static_cast<std::size_t>(c - kLongOnly);
        } else {
            while (def < defs.size() && defs[def].Short != c)
                ++def;
        }
        result.Options.push_back({def, optarg != nullptr ? std::string(optarg) : std::string()});
    }
    for (int i = optind; i < argc; ++i)
        result.Operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    return result;
}

} // namespace merk
