#include "app/songlist/SongListStream.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "app/core/XmlSafety.h"
#include "app/songlist/SongListFile.h"
#include "platform/files/FileAccess.h"
#include "platform/text/Utf8Text.h"

namespace Tavrel
{
struct SongListStream::Element::Building
{
    static constexpr size_t kNone = static_cast<size_t>(-1);
    struct RawNode
    {
        std::string_view name;
        size_t textAt = 0;
        size_t textLength = 0;
        size_t firstAttribute = 0;
        size_t attributeCount = 0;
        size_t firstChild = kNone;
        size_t lastChild = kNone;
        size_t nextSibling = kNone;
    };
    struct RawAttribute
    {
        std::string_view name;
        size_t valueAt;
        size_t valueLength;
    };
    std::vector<RawNode> nodes;
    std::vector<RawAttribute> attributes;
    // Every text and attribute value, one after the other.
    std::string texts;

    void clear()
    {
        nodes.clear();
        attributes.clear();
        texts.clear();
    }
};

SongListStream::Element::Element()
    : m_building(std::make_unique<Building>())
{
}

SongListStream::Element::~Element() = default;

void SongListStream::Element::makeEmpty(std::string_view name)
{
    m_bytes.assign(name);
    m_building->clear();
    m_attributes.clear();
    m_nodes.assign(1, Node{});
    m_nodes.front().name = m_bytes;
}

namespace
{
using SongListXml::kMaxDocumentSize;
using SongListXml::kMaxNesting;

// Bytes read from the file at a time.
constexpr size_t kChunk = size_t{1} << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Parses a piece of the document on its own, as the whole document is parsed.
std::unique_ptr<juce::XmlElement> parsePiece(std::string_view text)
{
    juce::XmlDocument document(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    // Texts of blanks only (a title of one space, a lone CR) are texts too.
    document.setEmptyTextElementsIgnored(false);
    return document.getDocumentElement();
}

// Reads one element of a document that passed the safety checks, as the XML
// library's parser reads it (the same elements, attributes in order and texts,
// with line ends folded and references replaced as there), but without its
// shared name pool and its copy of the text. Whatever the library would read
// differently or refuse is refused: unknown markup, a named reference other
// than the five predefined ones, a repeated attribute and names the library's
// parser would stop in. It only checks, making nothing, unless it is given an
// element's work space to build in.
class ElementParser
{
public:
    using Building = SongListStream::Element::Building;

    ElementParser(std::string_view text, std::vector<std::string_view>& seenAttributes, Building* building)
        : m_text(text),
          m_seen(seenAttributes),
          m_build(building)
    {
    }

    // Reads the element that makes up the whole text.
    bool read() { return readElement(Building::kNone) && m_at == m_text.size(); }
    // Reads the element at the start of the text; false when it does not read
    // or does not end within the text. Its length in end.
    bool readPrefix(size_t& end)
    {
        if (!readElement(Building::kNone))
            return false;
        end = m_at;
        return true;
    }
    // The name of the element read.
    std::string_view name() const { return m_outerName; }

private:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    // Bytes by what the parser takes them for when they are ASCII characters;
    // bytes of characters beyond ASCII have no class (they are decoded).
    enum : uint8_t
    {
        kBlank = 1,
        kName = 2,
        // Ends a run of plain text or of an attribute value.
        kTextStop = 4,
    };
    static constexpr std::array<uint8_t, 256> kClasses = [] {
        std::array<uint8_t, 256> classes{};
        for (int c = '\t'; c <= '\r'; ++c)
            classes[static_cast<size_t>(c)] |= kBlank;
        classes[' '] |= kBlank;
        for (int c = 0; c < 128; ++c)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                c == ':' || c == '.')
                classes[static_cast<size_t>(c)] |= kName;
        classes['<'] |= kTextStop;
        classes['&'] |= kTextStop;
        classes['\r'] |= kTextStop;
        return classes;
    }();

    uint8_t byteAt(size_t at) const { return static_cast<uint8_t>(m_text[at]); }
    // The character at byte at (the text is valid UTF-8, checked before).
    uint32_t peek(size_t at) const
    {
        if (at >= m_text.size())
            return kEnd;
        const uint8_t lead = byteAt(at);
        if (lead < 0x80)
            return lead;
        const size_t extra = width(at) - 1;
        uint32_t code = lead & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra && at + k < m_text.size(); ++k)
            code = (code << 6) | (byteAt(at + k) & 0x3Fu);
        return code;
    }
    // The bytes of the character at byte at, never beyond the text's end: a text
    // that was not checked cannot lead the reader outside it.
    size_t width(size_t at) const
    {
        const uint8_t lead = byteAt(at);
        const size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        return std::min(bytes, m_text.size() - at);
    }
    bool startsWith(std::string_view what) const
    {
        return m_text.size() - m_at >= what.size() && m_text.compare(m_at, what.size(), what) == 0;
    }
    bool at(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    static bool isWhitespace(uint32_t c)
    {
        if (c < 128)
            return (kClasses[c] & kBlank) != 0;
        return c != kEnd && juce::CharacterFunctions::isWhitespace(static_cast<juce::juce_wchar>(c));
    }
    // The parser's name characters: ASCII letters, digits and "_-:.", and letters and
    // digits beyond ASCII.
    static bool isNameChar(uint32_t c)
    {
        if (c < 128)
            return (kClasses[c] & kName) != 0;
        return c != kEnd && juce::CharacterFunctions::isLetterOrDigit(static_cast<juce::juce_wchar>(c));
    }
    // Moves past the characters from m_at on of the ASCII class `asciiClass` or,
    // beyond ASCII, that `accept` takes. Only characters beyond ASCII are decoded.
    template <class Accept>
    void skipWhile(uint8_t asciiClass, Accept accept)
    {
        size_t at = m_at;
        for (;;)
        {
            while (at < m_text.size() && (kClasses[byteAt(at)] & asciiClass) != 0)
                ++at;
            if (at < m_text.size() && byteAt(at) >= 0x80 && accept(peek(at)))
            {
                at += width(at);
                continue;
            }
            break;
        }
        m_at = at;
    }
    std::string_view readName()
    {
        const size_t start = m_at;
        skipWhile(kName, isNameChar);
        return m_text.substr(start, m_at - start);
    }
    void skipWhitespace() { skipWhile(kBlank, isWhitespace); }
    // Moves past the comment at m_at; false when it does not end.
    bool skipComment()
    {
        const size_t end = m_text.find("-->", m_at + 4);
        if (end == std::string_view::npos)
            return false;
        m_at = end + 3;
        return true;
    }
    // Blanks and comments, as the parser skips them between markup.
    bool skipWhitespaceAndComments()
    {
        for (;;)
        {
            skipWhitespace();
            if (!startsWith("<!--"))
                return true;
            if (!skipComment())
                return false;
        }
    }
    // Appends to the texts being built (nothing when only checking).
    void append(std::string_view what)
    {
        if (m_build != nullptr)
            m_build->texts.append(what);
    }
    void append(char c)
    {
        if (m_build != nullptr)
            m_build->texts += c;
    }
    // The reference after "&" (m_at is past the "&"), appended; false when it is
    // not one that is read alike here and by the parser.
    bool readReference()
    {
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
        for (const auto& [name, c] : kNamed)
        {
            // Matched without regard to case, as the parser matches them.
            const std::string_view here = m_text.substr(m_at, name.size());
            const bool same =
                here.size() == name.size() && std::equal(here.begin(), here.end(), name.begin(), [](char a, char b) {
                    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                });
            if (same)
            {
                m_at += name.size();
                append(c);
                return true;
            }
        }
        if (!at('#'))
            return false;
        ++m_at;
        const bool hex = at('x') || at('X');
        if (hex)
            ++m_at;
        uint32_t code = 0;
        int digits = 0;
        for (; m_at < m_text.size() && m_text[m_at] != ';'; ++m_at)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(m_text[m_at]));
            if (digit < 0 || (!hex && digit > 9) || ++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
        }
        if (m_at >= m_text.size() || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        ++m_at;
        char utf8[8] = {};
        juce::CharPointer_UTF8 p(utf8);
        p.write(static_cast<juce::juce_wchar>(code));
        append(std::string_view(utf8, static_cast<size_t>(p.getAddress() - utf8)));
        return true;
    }

    // Adds a node under parent (kNone for the element read); its index. The
    // text of a text node is what was appended to the texts since textStart.
    size_t addNode(size_t parent, std::string_view name, size_t textStart)
    {
        auto& nodes = m_build->nodes;
        const size_t index = nodes.size();
        Building::RawNode node;
        node.name = name;
        node.textAt = textStart;
        node.textLength = m_build->texts.size() - textStart;
        node.firstAttribute = m_build->attributes.size();
        nodes.push_back(node);
        if (parent != Building::kNone)
        {
            Building::RawNode& p = nodes[parent];
            if (p.lastChild == Building::kNone)
                p.firstChild = index;
            else
                nodes[p.lastChild].nextSibling = index;
            p.lastChild = index;
        }
        return index;
    }

    bool readElement(size_t parent)
    {
        // The nesting limit holds here too (one level is the root's).
        if (!at('<') || m_depth >= kMaxNesting - 1)
            return false;
        ++m_depth;
        const bool read = readElementAt(parent);
        --m_depth;
        return read;
    }

    // Reads an attribute's quoted value (m_at at the quote), appended.
    bool readAttributeValue()
    {
        const char quote = m_at < m_text.size() ? m_text[m_at] : '\0';
        if (quote != '"' && quote != '\'')
            return false;
        ++m_at;
        for (;;)
        {
            if (m_at >= m_text.size())
                return false;
            const char c = m_text[m_at];
            if (c == quote)
            {
                ++m_at;
                return true;
            }
            if (c == '&')
            {
                ++m_at;
                if (!readReference())
                    return false;
                continue;
            }
            size_t end = m_at;
            while (end < m_text.size() && m_text[end] != quote && m_text[end] != '&')
                ++end;
            append(m_text.substr(m_at, end - m_at));
            m_at = end;
        }
    }

    // Reads a text, from its leading blanks on (m_at), up to the next markup
    // other than a comment; CR LF and a lone CR become LF.
    bool readText()
    {
        for (;;)
        {
            size_t end = m_at;
            while (end < m_text.size() && (kClasses[byteAt(end)] & kTextStop) == 0)
                ++end;
            append(m_text.substr(m_at, end - m_at));
            m_at = end;
            if (m_at >= m_text.size())
                return false;
            const char c = m_text[m_at];
            if (c == '<')
            {
                if (!startsWith("<!--"))
                    return true;
                if (!skipComment())
                    return false;
            }
            else if (c == '&')
            {
                ++m_at;
                if (!readReference())
                    return false;
            }
            else // '\r'
            {
                ++m_at;
                if (!at('\n'))
                    append('\n');
            }
        }
    }

    bool readElementAt(size_t parent)
    {
        ++m_at;
        const std::string_view name = readName();
        if (name.empty())
            return false;
        if (m_outerName.empty())
            m_outerName = name;
        const size_t node = m_build != nullptr ? addNode(parent, name, m_build->texts.size()) : Building::kNone;
        m_seen.clear();
        for (;;)
        {
            skipWhitespace();
            if (startsWith("/>"))
            {
                m_at += 2;
                return true;
            }
            if (at('>'))
            {
                ++m_at;
                break;
            }
            const std::string_view attribute = readName();
            if (attribute.empty())
                return false;
            // The parser keeps both of a repeated name; a tree keeps one.
            if (std::find(m_seen.begin(), m_seen.end(), attribute) != m_seen.end())
                return false;
            m_seen.push_back(attribute);
            skipWhitespace();
            if (!at('='))
                return false;
            ++m_at;
            skipWhitespace();
            const size_t valueStart = m_build != nullptr ? m_build->texts.size() : 0;
            if (!readAttributeValue())
                return false;
            if (m_build != nullptr)
            {
                m_build->attributes.push_back({attribute, valueStart, m_build->texts.size() - valueStart});
                ++m_build->nodes[node].attributeCount;
            }
        }
        // The children, up to the end tag (whatever name it gives).
        for (;;)
        {
            const size_t beforeBlanks = m_at;
            if (!skipWhitespaceAndComments() || m_at >= m_text.size())
                return false;
            if (startsWith("</"))
            {
                const size_t end = m_text.find('>', m_at);
                if (end == std::string_view::npos)
                    return false;
                m_at = end + 1;
                return true;
            }
            if (startsWith("<![CDATA["))
            {
                const size_t end = m_text.find("]]>", m_at + 9);
                if (end == std::string_view::npos)
                    return false;
                const size_t textStart = m_build != nullptr ? m_build->texts.size() : 0;
                append(m_text.substr(m_at + 9, end - m_at - 9));
                if (m_build != nullptr)
                    addNode(node, {}, textStart);
                m_at = end + 3;
                continue;
            }
            if (at('<'))
            {
                if (startsWith("<!") || startsWith("<?"))
                    return false;
                if (!readElement(node))
                    return false;
                continue;
            }
            m_at = beforeBlanks;
            const size_t textStart = m_build != nullptr ? m_build->texts.size() : 0;
            if (!readText())
                return false;
            if (m_build != nullptr)
                addNode(node, {}, textStart);
        }
    }

    std::string_view m_text;
    std::vector<std::string_view>& m_seen;
    Building* m_build;
    size_t m_at = 0;
    int m_depth = 0;
    std::string_view m_outerName;
};

// A child element of the root: valid UTF-8 and safe in structure one level
// below the root.
bool isSafeChild(std::string_view text)
{
    return qm::platform::isValidUtf8(text) && qm::hasSafeXmlStructure(text, kMaxNesting - 1);
}

// Markup after the root's start tag: the structure scan is told that an
// element came before it, so that it refuses processing instructions as it
// does in the whole document.
bool isSafeAfterRootStart(std::string_view text)
{
    if (!qm::platform::isValidUtf8(text))
        return false;
    std::string marked = "<a/>";
    marked.append(text);
    return qm::hasSafeXmlStructure(marked, kMaxNesting - 1);
}

// The file read front to back into a window that holds the piece being looked
// at and what was read after it.
class Window
{
public:
    Window(int fd, uint64_t size)
        : m_fd(fd),
          m_size(size)
    {
    }

    // The byte at window place i, reading on as needed; -1 past the end of the file.
    int at(size_t i)
    {
        while (m_base + i >= m_bytes.size())
            if (!readMore())
                return -1;
        return static_cast<unsigned char>(m_bytes[m_base + i]);
    }
    // Whether the bytes from window place i on are `what`.
    bool startsWith(size_t i, std::string_view what)
    {
        for (size_t k = 0; k < what.size(); ++k)
            if (at(i + k) != static_cast<unsigned char>(what[k]))
                return false;
        return true;
    }
    // The window place of the next `what` from place i on; false when the file ends first.
    bool find(size_t i, std::string_view what, size_t& found)
    {
        size_t from = m_base + i;
        for (;;)
        {
            const size_t hit = std::string_view(m_bytes).find(what, from);
            if (hit != std::string_view::npos)
            {
                found = hit - m_base;
                return true;
            }
            if (m_bytes.size() >= what.size())
                from = std::max(from, m_bytes.size() - what.size() + 1);
            if (!readMore())
                return false;
        }
    }
    std::string_view text(size_t from, size_t to) const
    {
        return std::string_view(m_bytes).substr(m_base + from, to - from);
    }
    // The file offset of window place i.
    uint64_t offset(size_t i) const { return m_start + m_base + i; }
    // Forgets everything before window place i; places count from there on. The
    // bytes themselves go once a chunk's worth is forgotten, so that each byte is
    // moved about once.
    void drop(size_t i)
    {
        m_base += i;
        if (m_base >= kChunk)
        {
            m_bytes.erase(0, m_base);
            m_start += m_base;
            m_base = 0;
        }
    }
    // The bytes the window holds from place 0 on.
    size_t buffered() const { return m_bytes.size() - m_base; }
    // Reads on until the window holds twice as much (so that reading a long piece again
    // from its start each time costs no more than twice its length); false when nothing
    // more could be read.
    bool grow()
    {
        const size_t target = 2 * std::max(buffered(), kChunk);
        bool grew = false;
        while (buffered() < target && readMore())
            grew = true;
        return grew;
    }
    // Reads the rest of the file into the window; false when reading fails.
    bool readAll()
    {
        while (m_start + m_bytes.size() < m_size)
            if (!readMore())
                return false;
        return true;
    }

private:
    bool readMore()
    {
        const uint64_t read = m_start + m_bytes.size();
        if (read >= m_size)
            return false;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, m_size - read));
        const size_t before = m_bytes.size();
        m_bytes.resize(before + want);
        const size_t got = qm::platform::readAt(m_fd, m_bytes.data() + before, want, static_cast<int64_t>(read));
        m_bytes.resize(before + got);
        if (got < want)
            m_size = read + got; // shrunk meanwhile, or a read error: the document ends here
        return got > 0;
    }

    int m_fd;
    uint64_t m_size;
    // The file offset of m_bytes[0], and the place in m_bytes of window place 0.
    uint64_t m_start = 0;
    size_t m_base = 0;
    std::string m_bytes;
};

// Moves past a comment, CDATA section or processing instruction starting at
// place i (whichever it is); false when it does not end.
bool skipSpecial(Window& w, size_t& i, std::string_view close, size_t openLength)
{
    size_t end = 0;
    if (!w.find(i + openLength, close, end))
        return false;
    i = end + close.size();
    return true;
}

// Moves past the tag starting at place i (its "<"); quoted attribute values
// may hold ">". Sets selfClosing for a tag that ends in "/>".
bool skipTag(Window& w, size_t& i, bool& selfClosing)
{
    size_t j = i + 1;
    int previous = '<';
    for (;;)
    {
        const int c = w.at(j);
        if (c < 0)
            return false;
        if (c == '>')
            break;
        if (c == '"' || c == '\'')
        {
            size_t end = 0;
            if (!w.find(j + 1, std::string_view(c == '"' ? "\"" : "'"), end))
                return false;
            j = end;
        }
        previous = w.at(j);
        ++j;
    }
    selfClosing = previous == '/';
    i = j + 1;
    return true;
}

// The prolog (blanks, comments, processing instructions) and the root's start
// tag, after a byte-order mark, dropped from the window; the root element
// alone, or null when they are refused.
std::unique_ptr<juce::XmlElement> readRootStart(Window& w, std::vector<std::string_view>& seenAttributes,
                                                bool& rootIsEmpty)
{
    size_t i = w.startsWith(0, "\xEF\xBB\xBF") ? 3 : 0;
    w.drop(i);
    if (w.at(0) < 0)
        return nullptr;
    i = 0;
    for (;;)
    {
        const int c = w.at(i);
        if (c < 0)
            return nullptr;
        if (isBlank(static_cast<char>(c)))
            ++i;
        else if (w.startsWith(i, "<!--"))
        {
            if (!skipSpecial(w, i, "-->", 4))
                return nullptr;
        }
        else if (w.startsWith(i, "<?"))
        {
            if (!skipSpecial(w, i, "?>", 2))
                return nullptr;
        }
        else
            break;
    }
    rootIsEmpty = false;
    const size_t rootStart = i;
    if (w.at(i) != '<' || w.startsWith(i, "<!") || w.startsWith(i, "</") || !skipTag(w, i, rootIsEmpty))
        return nullptr;
    const std::string_view prolog = w.text(0, i);
    if (!qm::platform::isValidUtf8(prolog) || !qm::hasSafeXmlStructure(prolog, kMaxNesting))
        return nullptr;
    // The root alone: its start tag closed at once. The library's parser
    // looks for the end of a reference it does not know in all the text that
    // follows, so its reading of the tag alone may not be its reading in the
    // whole document: the tag must also read here, where such a reference is
    // refused.
    std::string alone(prolog);
    if (!rootIsEmpty)
        alone.insert(alone.size() - 1, "/");
    if (!ElementParser(std::string_view(alone).substr(rootStart), seenAttributes, nullptr).read())
        return nullptr;
    std::unique_ptr<juce::XmlElement> root = parsePiece(alone);
    if (root != nullptr)
        w.drop(i);
    return root;
}

enum class Between
{
    Child,   // a child's start tag comes next
    RootEnd, // the root's end tag came, and is dropped
    Refused,
};

// Text, comments and CDATA sections up to the next tag, checked and dropped
// from the window; then the root's end tag is dropped too, or a child's start
// tag is next.
Between skipBetweenChildren(Window& w)
{
    size_t i = 0;
    for (;;)
    {
        size_t lt = 0;
        if (!w.find(i, "<", lt))
            return Between::Refused;
        i = lt;
        if (w.startsWith(i, "<!--"))
        {
            if (!skipSpecial(w, i, "-->", 4))
                return Between::Refused;
        }
        else if (w.startsWith(i, "<![CDATA["))
        {
            if (!skipSpecial(w, i, "]]>", 9))
                return Between::Refused;
        }
        else if (w.startsWith(i, "<?"))
            return Between::Refused; // not after the first element
        else
            break;
    }
    const std::string_view between = w.text(0, i);
    if (!isSafeAfterRootStart(between))
        return Between::Refused;
    bool blankOnly = true;
    for (const char c : between)
        blankOnly = blankOnly && isBlank(c);
    // The library's parser refuses a text alone that holds a reference it
    // does not know without its end, which in the whole document it may look
    // for far beyond the text.
    if (!blankOnly && parsePiece("<a>" + std::string(between) + "</a>") == nullptr)
        return Between::Refused;
    w.drop(i);
    if (!w.startsWith(0, "</"))
        return Between::Child;
    size_t end = 0;
    if (!w.find(0, ">", end) || !isSafeAfterRootStart(w.text(0, end + 1)))
        return Between::Refused;
    w.drop(end + 1);
    return Between::RootEnd;
}

// The extent of the child that starts the window, and its name. The extent is
// where the reader finishes the child, reading over what the window holds
// (the reader never leaves a text, checked or not); when the child runs on
// past that, the window grows and the child is read again. What the extent
// holds is then checked as a whole.
bool readChildExtent(Window& w, std::vector<std::string_view>& seenAttributes, size_t& end, std::string_view& name)
{
    for (;;)
    {
        ElementParser parser(w.text(0, w.buffered()), seenAttributes, nullptr);
        if (parser.readPrefix(end))
        {
            name = parser.name();
            break;
        }
        if (!w.grow())
            return false;
    }
    return isSafeChild(w.text(0, end));
}

// What follows the root is not read, but is looked over as before.
bool isTailSafe(Window& w)
{
    return w.readAll() && isSafeAfterRootStart(w.text(0, std::string_view::npos / 2));
}
} // namespace

SongListStream::SongListStream() = default;

SongListStream::~SongListStream()
{
    close();
}

void SongListStream::close()
{
    if (m_fd >= 0)
        (void)qm::platform::closeFile(m_fd);
    m_fd = -1;
}

bool SongListStream::open(const juce::File& file, juce::StringRef childName)
{
    close();
    m_root.reset();
    m_children.clear();
    // Regular files only: a FIFO or a device named as the list would block or
    // never end.
    m_fd = qm::platform::openRegularFile(file.getFullPathName().toStdString(), qm::platform::FileOpenMode::Read);
    if (m_fd < 0)
        return false;
    const int64_t size = qm::platform::fileSize(m_fd);
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxDocumentSize)
        return false;
    Window w(m_fd, static_cast<uint64_t>(size));

    bool rootIsEmpty = false;
    m_root = readRootStart(w, m_seenAttributes, rootIsEmpty);
    bool read = m_root != nullptr;
    // The root's children and what lies between them, up to the root's end tag.
    while (read && !rootIsEmpty)
    {
        const Between next = skipBetweenChildren(w);
        if (next != Between::Child)
        {
            read = next == Between::RootEnd;
            break;
        }
        size_t end = 0;
        std::string_view name;
        read = readChildExtent(w, m_seenAttributes, end, name);
        if (!read)
            break;
        const std::string_view text = w.text(0, end);
        if (juce::String::fromUTF8(name.data(), static_cast<int>(name.size())) == childName)
            m_children.push_back({w.offset(0), end, std::hash<std::string_view>()(text)});
        w.drop(end);
    }
    if (read && isTailSafe(w))
        return true;
    m_root.reset();
    m_children.clear();
    return false;
}

bool SongListStream::readChild(size_t index, Element& into)
{
    into.m_nodes.clear();
    into.m_attributes.clear();
    into.m_building->clear();
    if (m_fd < 0 || index >= m_children.size())
        return false;
    const Piece piece = m_children[index];
    std::string& bytes = into.m_bytes;
    bytes.resize(static_cast<size_t>(piece.length));
    if (qm::platform::readAt(m_fd, bytes.data(), bytes.size(), static_cast<int64_t>(piece.offset)) != bytes.size())
        return false;
    // The bytes that passed the checks when the file was opened need not pass
    // them again; changed ones must.
    const bool unchanged = std::hash<std::string_view>()(bytes) == piece.hash;
    if (!unchanged && !isSafeChild(bytes))
        return false;
    Element::Building& building = *into.m_building;
    if (!ElementParser(bytes, m_seenAttributes, &building).read())
    {
        building.clear();
        return false;
    }
    // The nodes as the reader recorded them, now that the texts no longer grow.
    into.m_attributes.resize(building.attributes.size());
    for (size_t i = 0; i < building.attributes.size(); ++i)
    {
        const auto& raw = building.attributes[i];
        into.m_attributes[i] = {raw.name, std::string_view(building.texts).substr(raw.valueAt, raw.valueLength)};
    }
    into.m_nodes.resize(building.nodes.size());
    auto nodeAt = [&](size_t i) { return i == Element::Building::kNone ? nullptr : &into.m_nodes[i]; };
    for (size_t i = 0; i < building.nodes.size(); ++i)
    {
        const auto& raw = building.nodes[i];
        Node& node = into.m_nodes[i];
        node.name = raw.name;
        node.text = std::string_view(building.texts).substr(raw.textAt, raw.textLength);
        node.attributes = std::span<const Attribute>(into.m_attributes).subspan(raw.firstAttribute, raw.attributeCount);
        node.firstChild = nodeAt(raw.firstChild);
        node.nextSibling = nodeAt(raw.nextSibling);
    }
    return true;
}

} // namespace Tavrel
