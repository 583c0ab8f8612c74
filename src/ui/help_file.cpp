// Reading help files and laying out their topics.
#include "ui/help_file.h"

#include "platform/dos_files.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Turns help text into topics, and topics into lines of a given width. Text comes from a file or
// from FromText, and Parse hands it to TParser, which reads it line by line. References are first
// noted as pending, because their targets may stand further down; they are bound to topics when
// the whole text has been read. Faulty input does not stop the parser but is listed as a problem
// with its line number. Lookups that find nothing end at a built-in topic, so callers get a topic
// in every case.
constexpr std::size_t kMaxLine = 255;
constexpr std::string_view kNoHelpText = "No help is available for this item.";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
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
    // Five digits give at most 99999, so `v` cannot overflow before the range check. Leading zeros
    // count towards the length: "00007" is 7, "000007" is refused.
    if (!IsNumber(s) || s.size() > 5) return false;
    unsigned v = 0;
    for (char c : s)
        v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFF) return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

std::string ExpandTabs(std::string_view line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            // At least one space is added, then more up to the next multiple of 8: "ab", a tab and
            // "c" put the "c" at column 8. Braces and targets count as columns too, since tabs are
            // expanded before the markup is read.
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// A reference as written, before its target is known.
struct TPendingRef {
    // Indices instead of pointers, because the topics, paragraphs and spans lie in vectors that
    // may move their elements as they grow.
    std::size_t Topic = 0;
    std::size_t Paragraph = 0;
    std::size_t Span = 0;
    std::string Target;
    int Line = 0;
};

class TParser {
  public:
    TParser(std::vector<THelpTopic>& topics, std::map<std::uint16_t, std::size_t>& byContext,
            std::vector<THelpProblem>& problems)
        : Topics_(topics), ByContext_(byContext), Problems_(problems) {}

    void Run(std::string_view text) {
        int lineNo = 0;
        while (!text.empty()) {
            const auto nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
            // Must be set before Line is called, which looks ahead in it when it meets a ".topic"
            // line.
            Rest_ = text;
            ++lineNo;
            // The carriage return goes first, so that it does not count towards the 255
            // characters.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() > kMaxLine) {
                Problem(lineNo, "line longer than 255 characters, cut");
                line = line.substr(0, kMaxLine);
            }
            Line(lineNo, line);
        }
        // No ".topic" line follows the last topic to close it. This has to come before Resolve,
        // because it corrects the paragraph indices that Resolve follows.
        EndTopic();
        Resolve();
    }

  private:
    void Problem(int line, std::string message) {
        Problems_.push_back(THelpProblem{line, std::move(message)});
    }

    void Line(int lineNo, std::string_view line) {
        // A comment line leaves the paragraph open, so the text lines before and after it are
        // still joined.
        if (!line.empty() && line.front() == ';') return;
        if (line.substr(0, 6) == ".topic" && (line.size() == 6 || IsBlank(line[6]))) {
            StartTopic(lineNo, line.substr(6));
            // Room for a paragraph per line up to the next topic, looked for once: a topic of
            // many short paragraphs then does not grow its list by copying.
            const std::size_t next = Rest_.find("\n.topic");
            const std::string_view body = Rest_.substr(0, next);
            Current().Paragraphs.reserve(
                static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1);
            return;
        }
        if (!line.empty() && line.front() == '.') {
            // A doubled dot stands for a text line that begins with one: "..ini files" becomes
            // ".ini files".
            if (line.substr(0, 2) != "..") {
                Problem(lineNo, "unknown directive");
                return;
            }
            line.remove_prefix(1);
        }
        if (!InTopic_) {
            if (!Trim(line).empty()) Problem(lineNo, "text before the first topic");
            return;
        }
        const std::string expanded = ExpandTabs(line);
        // A blank line closes the paragraph and is stored as an empty paragraph of its own.
        // EndTopic later removes those at either end of the topic.
        if (Trim(expanded).empty()) {
            EndParagraph();
            Current().Paragraphs.emplace_back();
            return;
        }
        // An indented line is a paragraph by itself and keeps its leading blanks. InParagraph_
        // stays false, so the next unindented line starts a new paragraph.
        if (IsBlank(expanded.front())) {
            EndParagraph();
            Current().Paragraphs.emplace_back();
            AppendMarkup(lineNo, expanded);
            return;
        }
        std::string_view body = expanded;
        // Trailing blanks are dropped so that the single space added below is all that separates
        // two joined lines.
        while (!body.empty() && body.back() == ' ')
            body.remove_suffix(1);
        if (!InParagraph_) {
            THelpParagraph p;
            p.Wrap = true;
            Current().Paragraphs.push_back(std::move(p));
            InParagraph_ = true;
        } else {
            Current().Paragraphs.back().Text += ' ';
        }
        AppendMarkup(lineNo, body);
    }

    void StartTopic(int lineNo, std::string_view rest) {
        // Has to run before the new topic is added, because it works on Current(), the last one in
        // Topics_.
        EndTopic();
        THelpTopic topic;
        rest = Trim(rest);
        // The context list ends at the first blank and the rest is the name: "10,11 Files" gives
        // contexts 10 and 11 and the name "Files". A blank after a comma therefore cuts the list
        // short.
        const auto blank = std::find_if(rest.begin(), rest.end(), IsBlank) - rest.begin();
        std::string_view contexts = rest.substr(0, static_cast<std::size_t>(blank));
        std::string_view name = Trim(rest.substr(static_cast<std::size_t>(blank)));
        bool ok = !contexts.empty();
        while (ok && !contexts.empty()) {
            const auto comma = contexts.find(',');
            std::uint16_t ctx = 0;
            if (!ParseContext(contexts.substr(0, comma), ctx)) {
                ok = false;
                break;
            }
            // The first topic to claim a context keeps it. The topic's own list is searched as
            // well, because ByContext_ gets these numbers further down, and "10,10" would
            // otherwise pass unnoticed.
            if (ByContext_.count(ctx) != 0 ||
                std::find(topic.Contexts.begin(), topic.Contexts.end(), ctx) !=
                    topic.Contexts.end()) {
                Problem(lineNo, "context " + std::to_string(ctx) + " has a topic already");
            } else {
                topic.Contexts.push_back(ctx);
            }
            contexts =
                comma == std::string_view::npos ? std::string_view{} : contexts.substr(comma + 1);
        }
        if (!ok) Problem(lineNo, "a topic needs context numbers from 0 to 65535");
        if (!name.empty()) {
            // A name made of digits alone is refused, since Resolve would read it as a context
            // number.
            if (!std::all_of(name.begin(), name.end(), IsNameChar) || IsNumber(name)) {
                Problem(lineNo, "malformed topic name");
            } else if (ByName_.count(LowerCase(name)) != 0) {
                Problem(lineNo, "topic name \"" + std::string(name) + "\" is taken already");
            } else {
                topic.Name = std::string(name);
            }
        }
        // The topic is added even when its line had faults, so that the text below it does not run
        // on into the topic before.
        const std::size_t index = Topics_.size();
        for (std::uint16_t ctx : topic.Contexts)
            ByContext_[ctx] = index;
        // Keyed in lower case, so references match whatever their ASCII case, while the topic
        // keeps the name as written.
        if (!topic.Name.empty()) ByName_[LowerCase(topic.Name)] = index;
        Topics_.push_back(std::move(topic));
        TopicPending_ = Pending_.size();
        InTopic_ = true;
    }

    void EndParagraph() { InParagraph_ = false; }

    void EndTopic() {
        EndParagraph();
        if (!InTopic_) return;
        auto& paras = Current().Paragraphs;
        const auto isEmpty = [](const THelpParagraph& p) { return !p.Wrap && p.Text.empty(); };
        // Needs no correction of Pending_: an empty paragraph has no references, and nothing after
        // it remains.
        while (!paras.empty() && isEmpty(paras.back()))
            paras.pop_back();
        std::size_t lead = 0;
        while (lead < paras.size() && isEmpty(paras[lead]))
            ++lead;
        if (lead > 0) {
            paras.erase(paras.begin(), paras.begin() + static_cast<std::ptrdiff_t>(lead));
            // Only the references of this topic, which come last, move with its paragraphs.
            for (std::size_t i = TopicPending_; i < Pending_.size(); ++i)
                Pending_[i].Paragraph -= lead;
        }
    }

    THelpTopic& Current() { return Topics_.back(); }

    // Appends `text` to the last paragraph, turning "{shown:target}" into a reference span.
    void AppendMarkup(int lineNo, std::string_view text) {
        THelpParagraph& para = Current().Paragraphs.back();
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c != '{') {
                para.Text += c;
                ++i;
                continue;
            }
            // "{{" gives a single literal brace. A '}' outside a reference needs no doubling and
            // is copied as it is.
            if (i + 1 < text.size() && text[i + 1] == '{') {
                para.Text += '{';
                i += 2;
                continue;
            }
            // The search stays within one source line, so a reference cannot continue on the next.
            const auto close = text.find('}', i + 1);
            if (close == std::string_view::npos) {
                Problem(lineNo, "a '{' without its '}'");
                para.Text += text.substr(i);
                return;
            }
            const std::string_view inner = text.substr(i + 1, close - i - 1);
            i = close + 1;
            // The last colon divides, so the shown text may contain colons itself: "{Note:
            // disks:drives}" shows "Note: disks" and leads to "drives".
            const auto colon = inner.rfind(':');
            if (colon == std::string_view::npos) {
                Problem(lineNo, "a reference without ':' and target");
                para.Text += inner;
                continue;
            }
            const std::string_view shown = inner.substr(0, colon);
            const std::string_view target = Trim(inner.substr(colon + 1));
            if (shown.empty()) {
                Problem(lineNo, "a reference without text");
                continue;
            }
            // The offset is the text length before the shown part is appended, so this has to
            // precede the append. The 0 holds the place of the number that Resolve fills in.
            para.Refs.push_back(THelpRefSpan{static_cast<int>(para.Text.size()),
                                             static_cast<int>(shown.size()), 0});
            para.Text += shown;
            Pending_.push_back(TPendingRef{Topics_.size() - 1, Current().Paragraphs.size() - 1,
                                           para.Refs.size() - 1, std::string(target), lineNo});
        }
    }

    // Gives every reference its target topic; an unknown target leaves plain text. In one
    // pass over the references and one over the paragraphs that lost some.
    void Resolve() {
        constexpr int kDropped = -1;
        std::vector<std::pair<std::size_t, std::size_t>> dropped;
        for (const TPendingRef& r : Pending_) {
            THelpTopic& topic = Topics_[r.Topic];
            THelpRefSpan& span = topic.Paragraphs[r.Paragraph].Refs[r.Span];
            // The topic count is no valid index and stands for "not found" below.
            std::size_t target = Topics_.size();
            std::uint16_t ctx = 0;
            // A target that reads as a context number is looked up as a context alone, never as a
            // name.
            if (ParseContext(r.Target, ctx)) {
                if (const auto it = ByContext_.find(ctx); it != ByContext_.end())
                    target = it->second;
            } else if (const auto it = ByName_.find(LowerCase(r.Target)); it != ByName_.end()) {
                target = it->second;
            }
            if (target == Topics_.size()) {
                Problem(r.Line, "no topic \"" + r.Target + "\" for a reference");
                // Marked now and erased later, because erasing here would shift the Span indices
                // of later references in the same paragraph.
                span.Ref = kDropped;
                // References were noted in text order, so those of one paragraph are neighbours,
                // and comparing with the last entry is enough to list each paragraph once.
                if (dropped.empty() || dropped.back() != std::pair(r.Topic, r.Paragraph))
                    dropped.emplace_back(r.Topic, r.Paragraph);
                continue;
            }
            span.Ref = topic.NumRefs();
            topic.Targets.push_back(target);
        }
        for (const auto& [t, p] : dropped) {
            auto& refs = Topics_[t].Paragraphs[p].Refs;
            std::erase_if(refs, [](const THelpRefSpan& s) { return s.Ref == kDropped; });
        }
    }

    std::vector<THelpTopic>& Topics_;
    std::map<std::uint16_t, std::size_t>& ByContext_;
    std::vector<THelpProblem>& Problems_;
    // Lower-case topic name to index. It lives no longer than the parser, so names serve to
    // resolve references while contexts remain for lookups.
    std::map<std::string, std::size_t> ByName_;
    std::vector<TPendingRef> Pending_;
    std::size_t TopicPending_ = 0; // the first reference of the current topic in Pending_
    std::string_view Rest_;        // the text after the line being parsed
    bool InTopic_ = false;
    bool InParagraph_ = false;
};

// Cuts the per-column reference marks of [first, last) into spans relative to `first`.
std::vector<THelpRefSpan> SpansOf(const std::vector<int>& refOf, std::size_t first,
                                  std::size_t last) {
    std::vector<THelpRefSpan> spans;
    for (std::size_t i = first; i < last; ++i) {
        // Marks -1, 0, 0, -1 from `first` on give one span with offset 1 and length 2. A reference
        // cut by a line end gets a span on both lines with the same Ref, and adjoining references
        // stay apart because their numbers differ.
        if (refOf[i] < 0) continue;
        if (!spans.empty() && spans.back().Ref == refOf[i] &&
            spans.back().Offset + spans.back().Length == static_cast<int>(i - first)) {
            ++spans.back().Length;
        } else {
            spans.push_back(THelpRefSpan{static_cast<int>(i - first), 1, refOf[i]});
        }
    }
    return spans;
}

} // namespace

std::vector<THelpLine> THelpTopic::Layout(int width) const {
    // With a width of at least 1 each wrapped line takes up at least one character, so the loop
    // below ends.
    width = std::max(width, 1);
    const auto w = static_cast<std::size_t>(width);
    std::vector<THelpLine> lines;
    // At least one line a paragraph: no growth by doubling for a topic of short ones.
    lines.reserve(Paragraphs.size());
    for (const THelpParagraph& para : Paragraphs) {
        if (!para.Wrap) {
            // Copied whole, so such a line may be longer than `width`.
            lines.push_back(THelpLine{para.Text, para.Refs});
            continue;
        }
        const std::string& text = para.Text;
        // One mark per character: the number of its reference, or -1 outside any. Blanks inside a
        // reference are no break points, which keeps its words together where they fit.
        std::vector<int> refOf(text.size(), -1);
        for (const THelpRefSpan& s : para.Refs)
            for (int i = 0; i < s.Length; ++i)
                refOf[static_cast<std::size_t>(s.Offset + i)] = s.Ref;
        const auto breakable = [&](std::size_t i) { return text[i] == ' ' && refOf[i] < 0; };
        std::size_t pos = 0;
        while (true) {
            while (pos < text.size() && breakable(pos))
                ++pos;
            if (pos >= text.size()) break;
            std::size_t end;
            std::size_t next;
            if (text.size() - pos <= w) {
                end = next = text.size();
            } else {
                // The search starts one past the last column, so a word that exactly fills the
                // line stays on it. "hello world" in width 5 breaks at index 5 and gives "hello"
                // and "world". The index is valid because more than `w` characters remain.
                std::size_t brk = pos + w;
                while (brk > pos && !breakable(brk))
                    --brk;
                if (brk > pos) {
                    end = brk;
                    next = brk + 1;
                } else {
                    // No break point in reach: the text is cut at the width, even inside a word or
                    // a reference.
                    end = next = pos + w;
                }
            }
            while (end > pos && breakable(end - 1))
                --end;
            lines.push_back(THelpLine{text.substr(pos, end - pos), SpansOf(refOf, pos, end)});
            pos = next;
        }
    }
    return lines;
}

THelpFile::THelpFile() {
    THelpParagraph p;
    p.Wrap = true;
    p.Text = kNoHelpText;
    NoHelp_.Paragraphs.push_back(std::move(p));
}

// Delegates first, so that the no-help topic exists even when the file cannot be read and the
// constructor returns early.
THelpFile::THelpFile(const std::string& fileName) : THelpFile() {
    // Opened as the tables are: only a regular file, never waiting on a pipe or device.
    int handle = -1;
    if (merk::DosOpen(fileName, merk::omRead, handle) != 0) return;
    std::int64_t size = 0;
    bool read = merk::DosFileSize(handle, size) == 0 && size >= 0 &&
                static_cast<std::uint64_t>(size) <= kMaxSize;
    std::string text(read ? static_cast<std::size_t>(size) : 0, '\0');
    std::size_t done = 0;
    read = read && merk::DosReadAt(handle, 0, text.data(), text.size(), done) == 0;
    merk::DosClose(handle);
    if (!read) return;
    // Fewer bytes than the size may have been read; the zero bytes left at the end must not be
    // parsed as text.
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
    Topics_.clear();
    ByContext_.clear();
    Problems_.clear();
    TParser(Topics_, ByContext_, Problems_).Run(text);
    // Resolve reports unknown targets after all the line-by-line problems, so they are sorted back
    // into line order. The sort is stable to keep problems of one line in the order they were
    // found.
    std::stable_sort(Problems_.begin(), Problems_.end(),
                     [](const THelpProblem& a, const THelpProblem& b) { return a.Line < b.Line; });
}

const THelpTopic& THelpFile::GetTopic(std::uint16_t context) const {
    return Topic(TopicIndex(context));
}

// The reference points into this object, so it must not outlive it or a new Parse.
const THelpTopic& THelpFile::Topic(std::size_t index) const {
    return index < Topics_.size() ? Topics_[index] : NoHelp_;
}

std::size_t THelpFile::TopicIndex(std::uint16_t context) const {
    const auto it = ByContext_.find(context);
    // An unknown context gives the topic count, an index out of range that Topic answers with the
    // no-help topic.
    return it == ByContext_.end() ? Topics_.size() : it->second;
}

} // namespace merk::ui
