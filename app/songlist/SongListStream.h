#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrel
{
// Reads a song-list document one child of its root element at a time, so that
// only one song's elements exist at a time, whatever the length of the list.
//
// open() reads the whole file once, in pieces: the prolog with the root's
// start tag, each child element of the root, the texts and comments between
// them and what follows the root. Every piece goes through the checks a
// whole-document parse makes (a regular file within the size limit, strict
// UTF-8, the safe-structure scan, nesting depth), and
// the root's start tag and every child through a reader of its own that reads
// an element as the XML library's parser reads it and refuses whatever that
// parser refuses, as well as the two things that parser reads in ways of its
// own (a named reference other than the five predefined ones, a repeated
// attribute). A document is thus refused before a
// single child is handed out, and a child read here is the element the whole
// parse gives. open() remembers where the children named as asked lie (and a
// hash of their bytes); readChild() reads them again, one at a time, into
// nodes of its own (the library's elements cost an allocation for every
// element, attribute and text). Memory holds one piece and up to two chunks of
// 1 MiB of the file at a time.
//
// One thread at a time. The file stays open until the stream is destroyed.
class SongListStream
{
public:
    struct Attribute
    {
        std::string_view name;
        // References replaced.
        std::string_view value;
    };
    // An element or a text of a child read by readChild(): what the XML
    // library's element would hold, in the same order.
    struct Node
    {
        // The element's name; empty for a text.
        std::string_view name;
        // A text's characters, references replaced and line ends folded.
        std::string_view text;
        std::span<const Attribute> attributes;
        const Node* firstChild = nullptr;
        const Node* nextSibling = nullptr;

        bool isText() const { return name.empty(); }
    };
    // A child read by readChild(). Its nodes point into buffers that are
    // kept from one child to the next, so that once they are large enough
    // reading a child allocates nothing; they are valid until the next read.
    class Element
    {
    public:
        Element();
        ~Element();
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;

        // The child itself.
        const Node& root() const { return m_nodes.front(); }

        // Makes the element named `name`, without attributes or children,
        // in place of what it held.
        void makeEmpty(std::string_view name);

        // The reader's records while it reads, with places in texts that grow.
        struct Building;

    private:
        friend class SongListStream;

        // The child's bytes as read from the file; names point into them.
        std::string m_bytes;
        std::vector<Node> m_nodes;
        std::vector<Attribute> m_attributes;
        std::unique_ptr<Building> m_building;
    };

    SongListStream();
    ~SongListStream();

    SongListStream(const SongListStream&) = delete;
    SongListStream& operator=(const SongListStream&) = delete;

    // Opens and checks the document and finds its root's children named
    // `childName`. False when the file cannot be read or is refused.
    bool open(const juce::File& file, juce::StringRef childName);

    // The root element with its attributes and without children; null before
    // a successful open().
    const juce::XmlElement* root() const { return m_root.get(); }

    // The number of children found by open().
    size_t childCount() const { return m_children.size(); }

    // Child `index` (< childCount()) read alone from the file into `into`.
    // Bytes that changed since open() (another hash) go through every check
    // again; false (and `into` holding nothing) when they no longer pass them
    // or do not read.
    bool readChild(size_t index, Element& into);

private:
    struct Piece
    {
        uint64_t offset;
        uint64_t length;
        // Of the bytes that passed the checks.
        size_t hash;
    };

    void close();

    int m_fd = -1;
    std::unique_ptr<juce::XmlElement> m_root;
    std::vector<Piece> m_children;
    // Attribute names of the element being read, to find a repeated one.
    std::vector<std::string_view> m_seenAttributes;
};
} // namespace Tavrel
