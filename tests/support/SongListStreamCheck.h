#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

#include "app/songlist/SongListFile.h"
#include "app/songlist/SongListStream.h"

namespace qm::test
{
// How the song-list stream reads a file against the whole-document parse.
enum class StreamAgainstWhole
{
    // Both read it: the same root and the same "Track" children in order.
    Same,
    // Both refuse it.
    BothRefuse,
    // The whole parse reads it; the stream refuses it.
    OnlyWholeReads,
    // The stream reads what the whole parse refuses, or reads it otherwise.
    Differs,
};

inline StreamAgainstWhole compareStreamWithWholeParse(const juce::File& file)
{
    const std::unique_ptr<juce::XmlElement> whole = Tavrel::loadSongListDocument(file);
    Tavrel::SongListStream stream;
    const bool opened = stream.open(file, "Track");
    if (whole == nullptr)
        return opened ? StreamAgainstWhole::Differs : StreamAgainstWhole::BothRefuse;
    if (!opened)
        return StreamAgainstWhole::OnlyWholeReads;
    const juce::XmlElement* root = stream.root();
    if (root->getTagName() != whole->getTagName() || root->getNumAttributes() != whole->getNumAttributes())
        return StreamAgainstWhole::Differs;
    for (int i = 0; i < root->getNumAttributes(); ++i)
        if (root->getAttributeName(i) != whole->getAttributeName(i) ||
            root->getAttributeValue(i) != whole->getAttributeValue(i))
            return StreamAgainstWhole::Differs;
    size_t index = 0;
    for (const auto* child : whole->getChildIterator())
    {
        if (child->getTagName() != "Track")
            continue;
        if (index >= stream.childCount())
            return StreamAgainstWhole::Differs;
        const std::unique_ptr<juce::XmlElement> read = stream.readChild(index++);
        if (read == nullptr || !read->isEquivalentTo(child, false))
            return StreamAgainstWhole::Differs;
    }
    return index == stream.childCount() ? StreamAgainstWhole::Same : StreamAgainstWhole::Differs;
}
} // namespace qm::test
