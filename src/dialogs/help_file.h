// Help files: topics per help context with cross-references, read from the text format
// described in docs/help-format.md, and laid out into lines for a given width.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace merk::ui {

// Columns [Offset, Offset + Length) of a text belong to cross-reference `Ref` of the topic.
struct THelpRefSpan {
    int Offset = 0;
    int Length = 0;
    int Ref = 0;
    bool operator==(const THelpRefSpan&) const = default;
};

// A paragraph to be wrapped, or a fixed line shown as written (an empty line is a fixed one).
struct THelpParagraph {
    bool Wrap = false;
    std::string Text; // without the reference markup
    std::vector<THelpRefSpan> Refs;
};

// One screen line of a laid-out topic.
struct THelpLine {
    std::string Text;
    std::vector<THelpRefSpan> Refs;
};

struct THelpTopic {
    std::vector<std::uint16_t> Contexts;
    std::string Name;
    std::vector<THelpParagraph> Paragraphs;
    // Per cross-reference (THelpRefSpan::Ref), the index of the topic it leads to.
    std::vector<std::size_t> Targets;

    int NumRefs() const { return static_cast<int>(Targets.size()); }

    // The topic as lines of at most `width` columns for paragraphs (fixed lines keep their
    // length). A reference is broken across lines only when it is longer than `width`.
    std::vector<THelpLine> Layout(int width) const;
};

struct THelpProblem {
    int Line = 0;
    std::string Message;
};

class THelpFile {
  public:
    // Largest file accepted as a help file.
    static constexpr std::size_t kMaxSize = 4u << 20;

    THelpFile();
    // Reads and parses `fileName`; IsOpen() tells whether it could be read.
    explicit THelpFile(const std::string& fileName);

    static THelpFile FromText(std::string_view text);

    bool IsOpen() const { return Open_; }

    // Replaces the content by the topics of `text`.
    void Parse(std::string_view text);

    bool HasTopic(std::uint16_t context) const { return ByContext_.count(context) != 0; }
    // The topic of `context`, or the built-in "no help" topic.
    const THelpTopic& GetTopic(std::uint16_t context) const;
    // Topic `index` (as in THelpTopic::Targets), or the "no help" topic when out of range.
    const THelpTopic& Topic(std::size_t index) const;
    // The index of the topic of `context`, or Topics().size() for the "no help" topic.
    std::size_t TopicIndex(std::uint16_t context) const;

    const std::vector<THelpTopic>& Topics() const { return Topics_; }
    const std::vector<THelpProblem>& Problems() const { return Problems_; }

  private:
    bool Open_ = false;
    std::vector<THelpTopic> Topics_;
    std::map<std::uint16_t, std::size_t> ByContext_;
    std::vector<THelpProblem> Problems_;
    THelpTopic NoHelp_;
};

} // namespace merk::ui
