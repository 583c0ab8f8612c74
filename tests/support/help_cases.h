// Help files of the largest size accepted, each made of the smallest pieces of one kind: the
// shapes that cost the most time or memory per byte of the file.
#pragma once

#include "dialogs/help_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace merk::helpcases {

struct TCase {
    const char* Name;
    std::string (*Make)();
};

constexpr std::size_t kSize = ui::THelpFile::kMaxSize;

// `unit` repeated after `head` up to the largest size accepted.
inline std::string Fill(std::string head, std::string_view unit) {
    head.reserve(kSize);
    while (head.size() + unit.size() <= kSize)
        head += unit;
    return head;
}

// A line of `piece` repeated, as long as a line may be.
inline std::string LineOf(std::string_view piece) {
    std::string line;
    while (line.size() + piece.size() < 255)
        line += piece;
    return line + "\n";
}

// 300,000 cross-references that lead nowhere among 380,000 that do.
inline std::string ManyReferences() {
    std::string text = ".topic 0 start\nStart.\n.topic 1\n";
    std::size_t line = 0;
    for (int i = 0; text.size() < kSize - 16; ++i) {
        text += i % 9 < 4 ? "{a:q} " : "{b:0} ";
        if (++line % 40 == 0) text += '\n';
    }
    return text;
}

inline const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"many_references", ManyReferences},
        {"short_paragraphs", [] { return Fill(".topic 0 start\n", "a\n\n"); }},
        {"empty_lines",
         [] {
             std::string text = Fill(".topic 0 start\na\n", "\n");
             text.back() = 'a';
             return text;
         }},
        {"fixed_lines", [] { return Fill(".topic 0 start\n", " a\n"); }},
        {"tiny_topics", [] { return Fill(".topic 0 start\n", ".topic\n"); }},
        {"named_topics", [] { return Fill(".topic 0 start\n", ".topic x a\n"); }},
        {"topics_with_text", [] { return Fill(".topic 0 start\n", ".topic\na\n"); }},
        {"repeated_contexts", [] { return Fill(".topic 0 start\n", ".topic " + LineOf("0,")); }},
        {"one_letter_refs", [] { return Fill(".topic 0 start\n", LineOf("{a:0}")); }},
        {"unknown_refs", [] { return Fill(".topic 0 start\n", LineOf("{a:b}")); }},
        {"unknown_directives", [] { return Fill(".topic 0 start\n", ".\n"); }},
        {"empty_references", [] { return Fill(".topic 0 start\n", LineOf("{}")); }},
        {"tabs", [] { return Fill(".topic 0 start\n", " " + std::string(253, '\t') + "a\n"); }},
        {"tabbed_refs", [] { return Fill(".topic 0 start\n", LineOf("\t{a:\tb}")); }},
    };
    return cases;
}

} // namespace merk::helpcases
