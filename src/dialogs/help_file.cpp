// Reading help files and laying out their topics.
#include "dialogs/help_file.h"

#include "platform/ascii.h"
#include "platform/dos_files.h"

#include <algorithm>
#include <stdexcept>

namespace merk::ui {

namespace {

// Turns the text of a help file into topics and breaks their paragraphs into lines of a given
// width. THelpFile reads the bytes and hands them to THelpParser, which appends topic names, text,
// paragraph starts and reference spans to one shared THelpStore. Topics are ranges of indexes into
// that store, and a layout holds offsets into its text, so both depend on the store staying alive.
// References are resolved after the last line, because a target may be defined further down. Names
// and targets become views last, once the lists they point into have their final size.
constexpr std::size_t kMaxLine = 255;
constexpr std::string_view kNoHelpText = "No help is available for this item.";
// Marks a reference whose target is not known (yet); Finish removes those that still carry it.
constexpr std::uint32_t kDropped = 0xFFFFFFFFu;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Names compare ignoring case.
struct TNameLess {
    // Gives the map of topic names its order, so "Intro" and "INTRO" count as one name, both when
    // a topic is defined and when a reference looks for it.
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
    }
};

// Blanks of a help file's lines.
constexpr std::string_view kBlanks = " \t";

std::string_view TrimBlanks(std::string_view s) {
    return merk::Trim(s, kBlanks);
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsNumber(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A help context: decimal 0..65535; false for anything else.
bool ParseContext(std::string_view s, std::uint16_t& value) {
    // Five digits at most keep `v` below 100000, so the sum cannot overflow. Leading zeros count
    // as digits: "00012" is 12, "000012" is refused.
    if (!IsNumber(s) || s.size() > 5) return false;
    unsigned v = 0;
    for (char c : s)
        v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFF) return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

void ExpandTabs(std::string_view line, std::string& out) {
    out.clear();
    for (char c : line) {
        if (c == '\t') {
            // `out` holds just this line, so its size is the column. A tab gives at least one
            // blank: "ab" and a tab fill up to column 8, and a tab at column 8 goes on to 16.
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
}

bool IsTopicLine(std::string_view line) {
    // The character after the word is checked so that ".topics" is not taken for a topic; a bare
    // ".topic" is one, with nothing after it.
    return line.substr(0, 6) == ".topic" && (line.size() == 6 || IsBlank(line[6]));
}

// What the text of a file can grow to, counted once before parsing it, so that the lists are
// allocated once and never copied as they grow.
struct TBounds {
    std::size_t Lines = 0; // that may be paragraphs
    std::size_t Topics = 0;
    std::size_t Text = 0;  // every line with its tabs expanded, and a blank to join it
    std::size_t Spans = 0; // a reference needs a '{', a ':' and a '}'
};

// Follows the line rules of THelpParser closely enough to give upper limits, not exact counts:
// lines before the first topic and braces that form no reference are counted too. A change that
// lets the parser store more per line has to be made here as well.
TBounds BoundsOf(std::string_view text) {
    TBounds b;
    std::size_t open = 0, colon = 0, close = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // find gives npos for a last line without a line end; the minimum turns that into the end
        // of the text.
        const std::size_t end = std::min(text.find('\n', i), text.size());
        std::string_view line = text.substr(i, end - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsTopicLine(line)) {
            ++b.Topics;
        } else if (line.empty() ||
                   (line[0] != ';' && (line[0] != '.' || line.substr(0, 2) == ".."))) {
            ++b.Lines; // may start a paragraph
        }
        std::size_t column = 0;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const char c = line[k];
            open += c == '{';
            colon += c == ':';
            close += c == '}';
            // Run cuts a line after kMaxLine characters, so what follows adds nothing to the text.
            // A tab at column 3 moves to 8, as in ExpandTabs.
            if (k <= kMaxLine) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
        }
        b.Text += column + 1;
        i = end + 1;
    }
    // Each reference uses up one of each character, so the scarcest of the three limits their
    // number.
    b.Spans = std::min({open, colon, close});
    return b;
}

// A reference as written, before its target is known.
struct TPendingRef {
    // An index into both Spans and Targets of the store, which grow together.
    std::uint32_t Span;
    std::uint32_t Target; // in the text parsed
    std::uint32_t TargetLength;
    int Line;
};

} // namespace

// Builds the store, the topics and the problems of a file from its text in one pass; the
// references are resolved at the end, when every topic is known.
class THelpParser {
  public:
    // Keeps references to the four objects, and each topic gets the address of the store, so the
    // store has to stay in place for as long as the topics are used.
    THelpParser(THelpStore& store, std::vector<THelpTopic>& topics,
                std::map<std::uint16_t, std::size_t>& byContext, THelpProblems& problems)
        : S_(store), Topics_(topics), ByContext_(byContext), Problems_(problems) {}

    void Run(std::string_view text) {
        Source_ = text;
        const TBounds bounds = BoundsOf(text);
        // Room for the built-in text is included because THelpFile::Parse appends it after Finish
        // has made the topic names views into this string; a reallocation then would leave them
        // dangling.
        S_.Text.reserve(bounds.Text + kNoHelpText.size());
        S_.Paragraphs.reserve(bounds.Lines + 1);
        S_.Spans.reserve(bounds.Spans);
        S_.Targets.reserve(bounds.Spans);
        Topics_.reserve(bounds.Topics);
        int lineNo = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const auto nl = text.find('\n', pos);
            const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
            std::string_view line = text.substr(pos, end - pos);
            // Steps over the line end, so a text that ends with one does not yield an extra empty
            // line.
            pos = end + 1;
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // The length is measured in bytes before tabs are expanded, so a line within the limit
            // may still take more columns.
            if (line.size() > kMaxLine) {
                Problem(lineNo, "line longer than 255 characters, cut");
                line = line.substr(0, kMaxLine);
            }
            Line(lineNo, line);
        }
        // The last topic has no following ".topic" to close it. Resolve needs the complete topic
        // maps, and Finish needs to know which references Resolve left without a target, so the
        // three calls keep this order.
        EndTopic();
        Resolve();
        Finish();
    }

  private:
    using TRecords = std::deque<THelpProblems::TRecord>;
    void Problem(int line, std::string_view message) { Problem(line, message, Problems_.Records_); }
    // A text that comes again (one that names something, too) is kept once.
    void Problem(int line, std::string_view message, TRecords& to) {
        // A record is a line with the number of its text in Texts_. Two lines with an unknown
        // directive give two records that share one text.
        auto it = Problems_.Numbers_.find(message);
        if (it == Problems_.Numbers_.end()) {
            it = Problems_.Numbers_
                     .emplace(message, static_cast<std::uint32_t>(Problems_.Texts_.size()))
                     .first;
            Problems_.Texts_.push_back(it->first);
        }
        to.push_back({line, it->second});
    }

    std::uint32_t TextSize() const { return static_cast<std::uint32_t>(S_.Text.size()); }

    // Stores where the text ends now as the paragraph's start, with the wrap flag in the same
    // number. No end is stored: a paragraph reaches to the start of the next, so this has to be
    // called before its text is appended.
    void NewParagraph(bool wrap) {
        S_.Paragraphs.push_back(TextSize() | (wrap ? THelpStore::kWrap : 0));
    }

    void Line(int lineNo, std::string_view line) {
        // A comment line does not end the paragraph, so the text lines before and after it are
        // still joined.
        if (!line.empty() && line.front() == ';') return;
        if (IsTopicLine(line)) {
            StartTopic(lineNo, line.substr(6));
            return;
        }
        if (!line.empty() && line.front() == '.') {
            if (line.substr(0, 2) != "..") {
                Problem(lineNo, "unknown directive");
                return;
            }
            // A doubled dot stands for one at the start of a line: "..topic" is shown as ".topic".
            line.remove_prefix(1);
        }
        if (!InTopic_) {
            if (!TrimBlanks(line).empty()) Problem(lineNo, "text before the first topic");
            return;
        }
        // Tabs only move columns: the line's offsets in the file stay those of the
        // unexpanded line, which is what a target of a reference is read from.
        ExpandedLine_ = line.find('\t') != std::string_view::npos;
        std::string_view expanded = line;
        if (ExpandedLine_) {
            ExpandTabs(line, Expanded_);
            expanded = Expanded_;
        }
        // An empty line is kept as an unwrapped paragraph without text, which LayOut turns into an
        // empty line. EndTopic recognizes it by the same two properties.
        if (TrimBlanks(expanded).empty()) {
            EndParagraph();
            NewParagraph(false);
            return;
        }
        // An indented line is a paragraph of its own that is not wrapped, so its columns stay as
        // written. The text line after it starts a new paragraph.
        if (IsBlank(expanded.front())) {
            EndParagraph();
            NewParagraph(false);
            AppendMarkup(lineNo, expanded);
            return;
        }
        std::string_view body = expanded;
        // Trailing blanks go, since the next line of the paragraph is joined with a blank of its
        // own.
        while (!body.empty() && body.back() == ' ')
            body.remove_suffix(1);
        if (!InParagraph_) {
            NewParagraph(true);
            InParagraph_ = true;
        } else {
            S_.Text += ' ';
        }
        AppendMarkup(lineNo, body);
    }

    void StartTopic(int lineNo, std::string_view rest) {
        EndTopic();
        rest = TrimBlanks(rest);
        // The first blank ends the context list: ".topic 10,11 Intro" has the contexts 10 and 11
        // and the name "Intro". In "10, 11" the 11 would be read as the name and refused as a
        // number.
        const auto blank = std::find_if(rest.begin(), rest.end(), IsBlank) - rest.begin();
        std::string_view contexts = rest.substr(0, static_cast<std::size_t>(blank));
        std::string_view name = TrimBlanks(rest.substr(static_cast<std::size_t>(blank)));
        // The position this topic gets when it is pushed below; the maps store it before the topic
        // exists.
        const std::size_t index = Topics_.size();
        bool ok = !contexts.empty();
        while (ok && !contexts.empty()) {
            const auto comma = contexts.find(',');
            std::uint16_t ctx = 0;
            if (!ParseContext(contexts.substr(0, comma), ctx)) {
                // Contexts read before the bad one stay in the map, and the topic is still added,
                // so its text does not run into the topic before it.
                ok = false;
                break;
            }
            // A context of this topic is in the map already too: one look serves both.
            if (!ByContext_.emplace(ctx, index).second)
                Problem(lineNo, "context " + std::to_string(ctx) + " has a topic already");
            contexts =
                comma == std::string_view::npos ? std::string_view{} : contexts.substr(comma + 1);
        }
        if (!ok) Problem(lineNo, "a topic needs context numbers from 0 to 65535");
        THelpTopic topic;
        topic.Paragraphs.Store_ = &S_;
        topic.Paragraphs.First_ = static_cast<std::uint32_t>(S_.Paragraphs.size());
        topic.Paragraphs.FirstSpan_ = static_cast<std::uint32_t>(S_.Spans.size());
        // Taken before the name is appended. Finish reads the name from here to the start of the
        // first paragraph, so a refused name, which is not appended, comes out empty.
        NameStart_ = TextSize();
        if (!name.empty()) {
            // A name of digits alone is refused because a reference to it would be read as a
            // context number.
            if (!std::all_of(name.begin(), name.end(), IsNameChar) || IsNumber(name)) {
                Problem(lineNo, "malformed topic name");
            } else if (!ByName_.emplace(name, index).second) {
                Problem(lineNo, "topic name \"" + std::string(name) + "\" is taken already");
            } else {
                S_.Text += name; // the topic's text follows its name
            }
        }
        Topics_.push_back(topic);
        InTopic_ = true;
    }

    void EndParagraph() { InParagraph_ = false; }

    // Drops the empty lines at the start and the end of the topic.
    void EndTopic() {
        EndParagraph();
        // Before the first topic there is nothing to close. After that this runs once for each
        // topic, from the next StartTopic or from the end of Run, which keeps TopicNames_ in step
        // with Topics_.
        if (!InTopic_) return;
        THelpParagraphs& paras = Topics_.back().Paragraphs;
        auto& all = S_.Paragraphs;
        const std::size_t first = paras.First_;
        const auto isEmpty = [&](std::size_t i) {
            const std::uint32_t end =
                i + 1 < all.size() ? all[i + 1] & ~THelpStore::kWrap : TextSize();
            // The stored number is compared with its flag still in it, so a wrapped paragraph does
            // not equal an offset and is not dropped.
            return all[i] == end; // not wrapped, and no text
        };
        // The trailing ones go first, which also empties a topic made of nothing but empty lines;
        // the search from the front then has nothing left to find.
        while (all.size() > first && isEmpty(all.size() - 1))
            all.pop_back();
        std::size_t lead = first;
        while (lead < all.size() && isEmpty(lead))
            ++lead;
        // This topic's paragraphs are the last in the store, so removing some shifts no other
        // topic's indexes. They have no text, so the offsets of the rest stay right too.
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(first),
                  all.begin() + static_cast<std::ptrdiff_t>(lead));
        paras.Count_ = static_cast<std::uint32_t>(all.size() - first);
        paras.TextEnd_ = TextSize();
        TopicNames_.push_back(NameStart_);
    }

    // Appends `text` to the last paragraph, turning "{shown:target}" into a reference span.
    void AppendMarkup(int lineNo, std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t brace = text.find('{', i);
            // Without another brace `brace` is npos, and substr then takes the whole rest.
            S_.Text += text.substr(i, brace - i);
            if (brace == std::string_view::npos) return;
            i = brace;
            // A doubled brace gives one plain '{' and opens no reference.
            if (i + 1 < text.size() && text[i + 1] == '{') {
                S_.Text += '{';
                i += 2;
                continue;
            }
            const auto close = text.find('}', i + 1);
            if (close == std::string_view::npos) {
                Problem(lineNo, "a '{' without its '}'");
                S_.Text += text.substr(i);
                return;
            }
            const std::string_view inner = text.substr(i + 1, close - i - 1);
            i = close + 1;
            // The last colon divides, so the shown text may hold colons itself: "{Note:
            // see:intro}" shows "Note: see" and leads to "intro".
            const auto colon = inner.rfind(':');
            if (colon == std::string_view::npos) {
                Problem(lineNo, "a reference without ':' and target");
                // The text inside the braces is kept as plain text, so a missing target does not
                // cost the reader any words.
                S_.Text += inner;
                continue;
            }
            const std::string_view shown = inner.substr(0, colon);
            const std::string_view target = TrimBlanks(inner.substr(colon + 1));
            if (shown.empty()) {
                Problem(lineNo, "a reference without text");
                continue;
            }
            // The index and the offset below are taken before the lists and the text grow, so they
            // name this reference's own place.
            Pending_.push_back(TPendingRef{static_cast<std::uint32_t>(S_.Spans.size()),
                                           KeepTarget(target),
                                           static_cast<std::uint32_t>(target.size()), lineNo});
            S_.Spans.push_back({TextSize(), static_cast<std::uint32_t>(shown.size())});
            S_.Targets.push_back(kDropped);
            S_.Text += shown;
        }
    }

    // Where a target's text can be found again at the end: in the text parsed, or, for a line
    // whose tabs were expanded, in a copy.
    static constexpr std::uint32_t kCopied = 1u << 31;
    std::uint32_t KeepTarget(std::string_view target) {
        // Without tabs, the line and everything cut out of it are still views into Source_, so the
        // distance of the pointers is the offset. For an expanded line the target lies in
        // Expanded_, which the next line with tabs overwrites, hence the copy.
        if (!ExpandedLine_) return static_cast<std::uint32_t>(target.data() - Source_.data());
        // An offset is kept and not a view, because Copied_ may move as it grows.
        const auto at = static_cast<std::uint32_t>(Copied_.size());
        Copied_ += target;
        return at | kCopied;
    }
    std::string_view TargetOf(const TPendingRef& r) const {
        const std::string_view from = (r.Target & kCopied) ? std::string_view(Copied_) : Source_;
        return from.substr(r.Target & ~kCopied, r.TargetLength);
    }

    // Gives every reference its target topic; an unknown target leaves plain text.
    void Resolve() {
        TRecords unknown;
        const auto topics = static_cast<std::uint32_t>(Topics_.size());
        for (const TPendingRef& r : Pending_) {
            const std::string_view target = TargetOf(r);
            // The number of topics is no valid index and so stands for "not found".
            std::uint32_t to = topics;
            std::uint16_t ctx = 0;
            // A target that reads as a context is looked up by number alone. A longer number such
            // as "123456" falls through to the names and finds nothing there, as StartTopic
            // refuses names made of digits.
            if (ParseContext(target, ctx)) {
                if (const auto it = ByContext_.find(ctx); it != ByContext_.end())
                    to = static_cast<std::uint32_t>(it->second);
            } else if (const auto it = ByName_.find(target); it != ByName_.end()) {
                to = it->second;
            }
            if (to == topics)
                Problem(r.Line, "no topic \"" + std::string(target) + "\" for a reference",
                        unknown);
            else
                S_.Targets[r.Span] = to;
        }
        Pending_.clear();
        Pending_.shrink_to_fit();
        // Both lists are in the order of the lines: merged, a line's problems while parsing it
        // come before those of its references.
        TRecords& read = Problems_.Records_;
        TRecords merged;
        while (!read.empty() || !unknown.empty()) {
            auto& from =
                unknown.empty() || (!read.empty() && read.front().Line <= unknown.front().Line)
                    ? read
                    : unknown;
            merged.push_back(from.front());
            from.pop_front();
        }
        read.swap(merged);
    }

    // Takes the references that lead nowhere out, and points the topics at their text, names and
    // targets, now that these lists no longer change.
    void Finish() {
        // The loop below overwrites FirstSpan_, so the old starts are saved first. The extra entry
        // after the last topic lets `t + 1` serve as an end for every topic.
        for (const THelpTopic& topic : Topics_)
            Ends_.push_back(topic.Paragraphs.FirstSpan_);
        Ends_.push_back(static_cast<std::uint32_t>(S_.Spans.size()));
        std::size_t kept = 0;
        for (std::size_t t = 0; t < Topics_.size(); ++t) {
            THelpTopic& topic = Topics_[t];
            topic.Paragraphs.FirstSpan_ = static_cast<std::uint32_t>(kept);
            // Moves the kept references forward in place; `kept` does not pass `i`, so nothing
            // unread is overwritten. The targets 4, dropped, 7 become 4, 7, with the spans moved
            // alike.
            for (std::size_t i = Ends_[t]; i < Ends_[t + 1]; ++i) {
                if (S_.Targets[i] == kDropped) continue;
                S_.Spans[kept] = S_.Spans[i];
                S_.Targets[kept] = S_.Targets[i];
                ++kept;
            }
        }
        // Resized before the views below are made, since they point straight into Targets.
        S_.Spans.resize(kept);
        S_.Targets.resize(kept);
        for (std::size_t t = 0; t < Topics_.size(); ++t) {
            THelpTopic& topic = Topics_[t];
            const std::size_t first = topic.Paragraphs.FirstSpan_;
            const std::size_t end =
                t + 1 < Topics_.size() ? Topics_[t + 1].Paragraphs.FirstSpan_ : kept;
            topic.Targets = std::span<const std::uint32_t>(S_.Targets).subspan(first, end - first);
            // The name lies directly before the topic's first paragraph. A topic without
            // paragraphs has nothing after its name, so the end of its text is the end of the
            // name.
            const std::uint32_t nameEnd =
                topic.Paragraphs.Count_ > 0
                    ? S_.Paragraphs[topic.Paragraphs.First_] & ~THelpStore::kWrap
                    : topic.Paragraphs.TextEnd_;
            topic.Name = std::string_view(S_.Text).substr(TopicNames_[t], nameEnd - TopicNames_[t]);
        }
    }

    THelpStore& S_;
    std::vector<THelpTopic>& Topics_;
    std::map<std::uint16_t, std::size_t>& ByContext_;
    THelpProblems& Problems_;
    // The keys are views into the text given to Run, so that text has to outlive the parser's
    // work; the names in the topics point into the store.
    std::map<std::string_view, std::uint32_t, TNameLess> ByName_; // names as in the text parsed
    std::deque<TPendingRef> Pending_;
    std::vector<std::uint32_t> TopicNames_; // where each topic's name starts in the text
    std::vector<std::uint32_t> Ends_;       // each topic's first reference before Finish
    std::uint32_t NameStart_ = 0;
    std::string_view Source_;
    // Reused for each line with tabs, so a view into it holds until the next such line.
    std::string Expanded_;
    bool ExpandedLine_ = false; // the line being read is in Expanded_
    std::string Copied_;
    bool InTopic_ = false;
    // True while the next text line continues the last wrapped paragraph.
    bool InParagraph_ = false;
};

namespace {

// Calls `line(start, length)` for each line of `paras` laid out at width `w`.
template <class F>
void LayOut(const THelpStore& s, const THelpParagraphs& paras,
            std::span<const THelpStore::TSpan> spans, std::size_t w, F&& line) {
    const std::string_view text = s.Text;
    // A blank inside a reference is not a place to break.
    const auto inRef = [&](std::size_t i) {
        // The spans are sorted and do not overlap, so a binary search finds the first one that
        // ends after `i`. A span at 10 with length 5 holds 10 to 14, and 15 is outside.
        const auto it =
            std::partition_point(spans.begin(), spans.end(), [&](const THelpStore::TSpan& sp) {
                return sp.Offset + sp.Length <= i;
            });
        return it != spans.end() && it->Offset <= i;
    };
    const auto breakable = [&](std::size_t i) { return text[i] == ' ' && !inRef(i); };
    const std::size_t first = paras.First();
    const std::size_t last = first + paras.size();
    for (std::size_t p = first; p < last; ++p) {
        const std::size_t start = s.Paragraphs[p] & ~THelpStore::kWrap;
        // The last paragraph takes the topic's own end: the next start in the store belongs to
        // another topic, whose name lies in between.
        const std::size_t end =
            p + 1 < last ? s.Paragraphs[p + 1] & ~THelpStore::kWrap : paras.TextEnd();
        // Given out whole at any width, so a line may be longer than `w`.
        if (!(s.Paragraphs[p] & THelpStore::kWrap)) {
            line(start, end - start);
            continue;
        }
        std::size_t pos = start;
        while (true) {
            // Blanks at the start of a line are skipped, so a paragraph of blanks gives no line at
            // all. Blanks inside a reference stay, since they belong to its shown text.
            while (pos < end && breakable(pos))
                ++pos;
            if (pos >= end) break;
            std::size_t stop;
            std::size_t next;
            if (end - pos <= w) {
                stop = next = end;
            } else {
                // Starts one past the last column, as a blank there still leaves `w` characters
                // for the line. "The quick fox" at width 9 finds the blank at 9 and gives "The
                // quick" and "fox".
                std::size_t brk = pos + w;
                while (brk > pos && !breakable(brk))
                    --brk;
                if (brk > pos) {
                    stop = brk;
                    next = brk + 1;
                } else {
                    // No place to break: the word or reference is cut at the width. `w` has to be
                    // at least 1 for `pos` to move on; Layout sees to that.
                    stop = next = pos + w;
                }
            }
            // Several blanks before the break would otherwise count in the line's length and in
            // the layout's width.
            while (stop > pos && breakable(stop - 1))
                --stop;
            line(pos, stop - pos);
            pos = next;
        }
    }
}

} // namespace

std::span<const THelpStore::TSpan> THelpTopic::Spans() const {
    // A topic that was not filled by a parse has no store and so no references.
    if (!Paragraphs.Store()) return {};
    // Finish keeps one target for each span of a topic, so the number of targets is the number of
    // spans.
    return std::span<const THelpStore::TSpan>(Paragraphs.Store()->Spans)
        .subspan(Paragraphs.FirstSpan(), Targets.size());
}

THelpLayout THelpTopic::Layout(int width) const {
    THelpLayout out;
    // The layout points into the store and copies no text, so it must not be used after the store
    // is gone.
    out.Store_ = Paragraphs.Store();
    out.Spans_ = Spans();
    if (!out.Store_) return out;
    // A width of zero or less is taken as 1, without which wrapping would make no progress.
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    // Counted first, then kept: the list is allocated once at its size.
    std::size_t count = 0;
    LayOut(*out.Store_, Paragraphs, out.Spans_, w, [&](std::size_t, std::size_t) { ++count; });
    out.Lines_.reserve(count);
    LayOut(*out.Store_, Paragraphs, out.Spans_, w, [&](std::size_t start, std::size_t length) {
        out.Lines_.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
        // The longest line, which can exceed the width asked for when a paragraph is not wrapped.
        out.Width_ = std::max(out.Width_, static_cast<int>(length));
    });
    return out;
}

std::span<const THelpStore::TSpan> THelpLayout::SpansIn(std::uint32_t start,
                                                        std::uint32_t length) const {
    // Finds the first reference that ends after `start`, then adds those that begin before the end
    // of the range. One that is broken over two lines is thus found for both.
    const auto first =
        std::partition_point(Spans_.begin(), Spans_.end(), [&](const THelpStore::TSpan& s) {
            return s.Offset + s.Length <= start;
        });
    auto last = first;
    while (last != Spans_.end() && last->Offset < start + length)
        ++last;
    return {first, last};
}

std::string_view THelpLayout::Text(std::size_t line) const {
    // `line` is not checked here and has to be below the number of lines.
    const TLine& l = Lines_[line];
    return std::string_view(Store_->Text).substr(l.Start, l.Length);
}

std::vector<THelpRefSpan> THelpLayout::Refs(std::size_t line) const {
    const TLine& l = Lines_[line];
    std::vector<THelpRefSpan> refs;
    for (const THelpStore::TSpan& s : SpansIn(l.Start, l.Length)) {
        // Cut to the part on this line: a reference at 18 with length 6 on a line from 20 to 30
        // gives offset 0 and length 4.
        const std::uint32_t from = std::max(s.Offset, l.Start);
        const std::uint32_t to = std::min(s.Offset + s.Length, l.Start + l.Length);
        // The position in the topic's list, which is also the index into the topic's Targets. The
        // loop has to go by reference, as the index comes from the element's address.
        refs.push_back(THelpRefSpan{static_cast<int>(from - l.Start), static_cast<int>(to - from),
                                    static_cast<int>(&s - Spans_.data())});
    }
    return refs;
}

THelpLine THelpLayout::operator[](std::size_t line) const {
    return THelpLine{Text(line), Refs(line)};
}

std::pair<int, int> THelpLayout::RefPos(int ref) const {
    // A position of -1 tells the caller that there is no such reference.
    if (ref < 0 || static_cast<std::size_t>(ref) >= Spans_.size()) return {-1, 0};
    const THelpStore::TSpan& s = Spans_[static_cast<std::size_t>(ref)];
    // The first line that reaches into the reference.
    const auto it = std::partition_point(Lines_.begin(), Lines_.end(), [&](const TLine& l) {
        return l.Start + l.Length <= s.Offset;
    });
    // The line found may begin after the reference has ended, in which case no line shows it.
    if (it == Lines_.end() || it->Start >= s.Offset + s.Length) return {-1, 0};
    return {static_cast<int>(it - Lines_.begin()),
            static_cast<int>(std::max(s.Offset, it->Start) - it->Start)};
}

int THelpLayout::RefAt(std::size_t line, int col) const {
    if (line >= Lines_.size() || col < 0) return -1;
    // The end is exclusive: a reference at offset 4 with length 3 answers to columns 4, 5 and 6.
    for (const THelpRefSpan& r : Refs(line))
        if (col >= r.Offset && col < r.Offset + r.Length) return r.Ref;
    return -1;
}

THelpParagraph THelpParagraphs::operator[](std::size_t i) const {
    const auto& all = Store_->Paragraphs;
    const std::uint32_t start = all[First_ + i] & ~THelpStore::kWrap;
    // As in LayOut, the topic's last paragraph ends at TextEnd_ and not at the next start in the
    // store.
    const std::uint32_t end = i + 1 < Count_ ? all[First_ + i + 1] & ~THelpStore::kWrap : TextEnd_;
    THelpParagraph p;
    p.Wrap = (all[First_ + i] & THelpStore::kWrap) != 0;
    p.Text = std::string_view(Store_->Text).substr(start, end - start);
    const auto& spans = Store_->Spans;
    // The search starts at the topic's first span, and the numbers given out below count from
    // there, so they match the topic's Targets.
    auto it = std::partition_point(spans.begin() + FirstSpan_, spans.end(),
                                   [&](const THelpStore::TSpan& s) { return s.Offset < start; });
    for (; it != spans.end() && it->Offset < end; ++it)
        p.Refs.push_back(THelpRefSpan{static_cast<int>(it->Offset - start),
                                      static_cast<int>(it->Length),
                                      static_cast<int>(it - spans.begin() - FirstSpan_)});
    return p;
}

THelpParagraph THelpParagraphs::at(std::size_t i) const {
    // The checked form of the operator above, which reads past the topic when `i` is too large.
    if (i >= Count_) throw std::out_of_range("THelpParagraphs::at");
    return (*this)[i];
}

THelpFile::THelpFile() {
    // Parsing nothing still makes the store and the built-in topic, so GetTopic has something to
    // return on a file that was not read.
    Parse({});
}

// The default constructor runs first, so each early return leaves a usable file without topics.
THelpFile::THelpFile(const std::string& fileName) : THelpFile() {
    // Opened as the tables are: only a regular file, never waiting on a pipe or device.
    int handle = -1;
    if (merk::DosOpen(fileName, merk::omRead, handle) != 0) return;
    std::int64_t size = 0;
    // `size` is looked at once the call has succeeded. A file above kMaxSize is refused here as a
    // whole, while FromText has its text cut.
    bool read = merk::DosFileSize(handle, size) == 0 && size >= 0 &&
                static_cast<std::uint64_t>(size) <= kMaxSize;
    std::string text(read ? static_cast<std::size_t>(size) : 0, '\0');
    std::size_t done = 0;
    read = read && merk::DosReadAt(handle, 0, text.data(), text.size(), done) == 0;
    // Closed before the result is tested, so a failed read does not leave the handle open.
    merk::DosClose(handle);
    if (!read) return;
    // The read may give fewer bytes than the size promised; the zeros left in the buffer must not
    // be parsed as text.
    text.resize(done);
    Parse(text);
    Open_ = true;
}

THelpFile THelpFile::FromText(std::string_view text) {
    THelpFile file;
    file.Parse(text);
    file.Open_ = true;
    return file;
}

void THelpFile::Parse(std::string_view text) {
    // The topics are views into the old store, so they go before it is replaced.
    Topics_.clear();
    ByContext_.clear();
    Problems_ = THelpProblems();
    Store_ = std::make_unique<THelpStore>();
    // The records hold 31-bit offsets; a help file is never near that large.
    THelpParser(*Store_, Topics_, ByContext_, Problems_).Run(text.substr(0, kMaxSize));
    // The built-in topic, a paragraph at the end of the text.
    THelpStore& s = *Store_;
    NoHelp_ = THelpTopic{};
    NoHelp_.Paragraphs.Store_ = &s;
    // Both indexes are taken before the paragraph is added. The topic is not put into Topics_, so
    // it has no index of its own, and no reference can lead to it.
    NoHelp_.Paragraphs.First_ = static_cast<std::uint32_t>(s.Paragraphs.size());
    NoHelp_.Paragraphs.Count_ = 1;
    NoHelp_.Paragraphs.FirstSpan_ = static_cast<std::uint32_t>(s.Spans.size());
    s.Paragraphs.push_back(static_cast<std::uint32_t>(s.Text.size()) | THelpStore::kWrap);
    s.Text += kNoHelpText;
    NoHelp_.Paragraphs.TextEnd_ = static_cast<std::uint32_t>(s.Text.size());
}

const THelpTopic& THelpFile::GetTopic(std::uint16_t context) const {
    return Topic(TopicIndex(context));
}

const THelpTopic& THelpFile::Topic(std::size_t index) const {
    // Any index past the end gives the built-in topic, which is how a context without a topic gets
    // its text.
    return index < Topics_.size() ? Topics_[index] : NoHelp_;
}

std::size_t THelpFile::TopicIndex(std::uint16_t context) const {
    const auto it = ByContext_.find(context);
    // The number of topics stands for "none", the value that Topic answers with the built-in text.
    return it == ByContext_.end() ? Topics_.size() : it->second;
}

} // namespace merk::ui
