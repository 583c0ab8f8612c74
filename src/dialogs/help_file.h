// Help files: topics per help context with cross-references, read from the text format
// described in docs/help-format.md, and laid out into lines for a given width.
//
// A help file may be as large as 4 MiB of short lines, so nothing is kept per paragraph, line
// or reference but a few offsets: the text of all topics lies in one buffer, and paragraphs,
// references and laid-out lines are small records into it. THelpTopic, THelpParagraph and
// THelpLine are views made from those records when asked for; they live as long as the file.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    std::string_view Text; // without the reference markup
    std::vector<THelpRefSpan> Refs;
};

// One screen line of a laid-out topic.
struct THelpLine {
    std::string_view Text;
    std::vector<THelpRefSpan> Refs;
};

// What a help file holds, shared by the views on it. Offsets are into Text.
struct THelpStore {
    // A paragraph's start; its end is the next one's start (the last one of a topic ends where
    // the topic's text does). kWrap marks a paragraph to be wrapped.
    static constexpr std::uint32_t kWrap = 1u << 31;
    struct TSpan {
        std::uint32_t Offset;
        std::uint32_t Length;
    };

    std::string Text;
    std::vector<std::uint32_t> Paragraphs;
    // The cross-references of all topics in the order of the text, and the topic each leads to.
    std::vector<TSpan> Spans;
    std::vector<std::uint32_t> Targets;
};

class THelpTopic;
class THelpParser;

// Walks a list whose elements are made when asked for (`operator[]` of `R`).
template <class R> class THelpIterator {
  public:
    THelpIterator(const R* range, std::size_t i) : Range_(range), I_(i) {}
    auto operator*() const { return (*Range_)[I_]; }
    THelpIterator& operator++() {
        ++I_;
        return *this;
    }
    bool operator==(const THelpIterator&) const = default;

  private:
    const R* Range_;
    std::size_t I_;
};

// The lines of a topic laid out for one width: a start and a length in the text each.
class THelpLayout {
  public:
    std::size_t size() const { return Lines_.size(); }
    bool empty() const { return Lines_.empty(); }
    THelpLine operator[](std::size_t line) const;

    std::string_view Text(std::size_t line) const;
    // The cross-reference spans of `line`, with columns relative to the line.
    std::vector<THelpRefSpan> Refs(std::size_t line) const;
    // The widest line's length.
    int Width() const { return Width_; }
    // The line and first column of cross-reference `ref`, or line -1.
    std::pair<int, int> RefPos(int ref) const;
    // The cross-reference at column `col` of `line`, or -1.
    int RefAt(std::size_t line, int col) const;

    THelpIterator<THelpLayout> begin() const { return {this, 0}; }
    THelpIterator<THelpLayout> end() const { return {this, size()}; }

  private:
    friend class THelpTopic;
    struct TLine {
        std::uint32_t Start;
        std::uint32_t Length;
    };
    // The spans of the topic that overlap [start, start + length).
    std::span<const THelpStore::TSpan> SpansIn(std::uint32_t start, std::uint32_t length) const;

    const THelpStore* Store_ = nullptr;
    std::span<const THelpStore::TSpan> Spans_; // the topic's
    std::vector<TLine> Lines_;
    int Width_ = 0;
};

// The paragraphs of a topic, read in place.
class THelpParagraphs {
  public:
    std::size_t size() const { return Count_; }
    bool empty() const { return Count_ == 0; }
    THelpParagraph operator[](std::size_t i) const;
    THelpParagraph at(std::size_t i) const;

    // Where they lie in the store: the first paragraph's index, the end of the last one's
    // text, the index of the topic's first cross-reference.
    std::uint32_t First() const { return First_; }
    std::uint32_t TextEnd() const { return TextEnd_; }
    std::uint32_t FirstSpan() const { return FirstSpan_; }
    const THelpStore* Store() const { return Store_; }

  private:
    friend class THelpParser;
    friend class THelpFile;
    const THelpStore* Store_ = nullptr;
    std::uint32_t First_ = 0;
    std::uint32_t Count_ = 0;
    std::uint32_t TextEnd_ = 0; // the end of the last paragraph
    std::uint32_t FirstSpan_ = 0;
};

class THelpTopic {
  public:
    std::string_view Name;
    THelpParagraphs Paragraphs;
    // Per cross-reference (THelpRefSpan::Ref), the index of the topic it leads to.
    std::span<const std::uint32_t> Targets;

    int NumRefs() const { return static_cast<int>(Targets.size()); }

    // The topic as lines of at most `width` columns for paragraphs (fixed lines keep their
    // length). A reference is broken across lines only when it is longer than `width`.
    THelpLayout Layout(int width) const;

  private:
    // The span records of the topic.
    std::span<const THelpStore::TSpan> Spans() const;
};

struct THelpProblem {
    int Line = 0;
    std::string_view Message; // lives as long as the file
};

// The problems of a file in the order of its lines. A file of nothing but mistakes has one on
// every other byte: each is a line number and the number of its text, and each text is kept
// once.
class THelpProblems {
  public:
    std::size_t size() const { return Records_.size(); }
    bool empty() const { return Records_.empty(); }
    THelpProblem operator[](std::size_t i) const {
        return THelpProblem{Records_[i].Line, Texts_[Records_[i].Text]};
    }
    THelpProblem front() const { return (*this)[0]; }
    THelpProblem back() const { return (*this)[size() - 1]; }
    THelpIterator<THelpProblems> begin() const { return {this, 0}; }
    THelpIterator<THelpProblems> end() const { return {this, size()}; }

  private:
    friend class THelpParser;
    struct TRecord {
        int Line;
        std::uint32_t Text;
    };
    // In a deque: the list is not copied as it grows.
    std::deque<TRecord> Records_;
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::string_view> Texts_; // into the keys of Numbers_
    std::unordered_map<std::string, std::uint32_t, THash, std::equal_to<>> Numbers_;
};

class THelpFile {
  public:
    // Largest file accepted as a help file.
    static constexpr std::size_t kMaxSize = 4u << 20;

    THelpFile();
    // Reads and parses `fileName`; IsOpen() tells whether it could be read.
    explicit THelpFile(const std::string& fileName);
    THelpFile(THelpFile&&) noexcept = default;
    THelpFile& operator=(THelpFile&&) noexcept = default;

    static THelpFile FromText(std::string_view text);

    bool IsOpen() const { return Open_; }

    // Replaces the content by the topics of `text` (its first kMaxSize bytes).
    void Parse(std::string_view text);

    bool HasTopic(std::uint16_t context) const { return ByContext_.count(context) != 0; }
    // The topic of `context`, or the built-in "no help" topic.
    const THelpTopic& GetTopic(std::uint16_t context) const;
    // Topic `index` (as in THelpTopic::Targets), or the "no help" topic when out of range.
    const THelpTopic& Topic(std::size_t index) const;
    // The index of the topic of `context`, or Topics().size() for the "no help" topic.
    std::size_t TopicIndex(std::uint16_t context) const;

    const std::vector<THelpTopic>& Topics() const { return Topics_; }
    const THelpProblems& Problems() const { return Problems_; }

  private:
    bool Open_ = false;
    // Apart, so that the views into it stay valid when the file object moves.
    std::unique_ptr<THelpStore> Store_;
    std::vector<THelpTopic> Topics_;
    std::map<std::uint16_t, std::size_t> ByContext_;
    THelpProblems Problems_;
    THelpTopic NoHelp_;
};

} // namespace merk::ui
