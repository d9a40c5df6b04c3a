#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel
{
// Reads a song-list document one child of its root element at a time, so that
// only one song's elements exist at a time, whatever the length of the list.
//
// open() reads the whole file once, in pieces: the prolog with the root's
// start tag, each child element of the root, the texts and comments between
// them and what follows the root. Every piece goes through the checks that
// loadSongListDocument() makes on the whole document (a regular file within
// the size limit, strict UTF-8, the safe-structure scan, nesting depth) and
// through a reader of its own that reads an element as the XML library's parser
// reads it and refuses whatever that parser refuses, as well as the two things
// that parser reads in ways of its own (a named reference other than the five
// predefined ones, a repeated attribute). A document is thus refused before a
// single child is handed out, and a child read here is the element the whole
// parse gives. open() remembers where the children named as asked lie (and a
// hash of their bytes); readChild() reads them again, one at a time. Memory
// holds one piece and up to two chunks of 1 MiB of the file at a time.
//
// One thread at a time. The file stays open until the stream is destroyed.
class SongListStream
{
public:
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

    // Child `index` (< childCount()) read alone from the file. Bytes that
    // changed since open() (another hash) go through every check again; null
    // when they no longer pass them or do not read.
    std::unique_ptr<juce::XmlElement> readChild(size_t index);

    // Element and attribute names, made once each.
    struct Names;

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
    std::unique_ptr<Names> m_names;
};
} // namespace Tavrel
