/*
 * Checks, for tests, that the song-list stream reads a file as a whole-document parse does.
 * compareStreamWithWholeParse opens the file both ways and sorts out refusals first, then compares
 * the roots and walks the whole parse's "Track" children in order. Each child is read from the
 * stream both as an XML element and as a stream Element, and each reading fills a fresh TrackInfo.
 * haveSameStoredParts compares the two records, and the first mismatch anywhere returns Differs.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

#include "app/songlist/SongListFile.h"
#include "app/songlist/SongListStream.h"
#include "app/songlist/StoredFields.h"
#include "app/songlist/TrackInfo.h"
#include "tests/support/WholeSongListReader.h"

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

// Whether two records hold the same of everything a song element fills in.
inline bool haveSameStoredParts(const Tavrel::TrackInfo& a, const Tavrel::TrackInfo& b)
{
    // Each stored field names its member in exactly one way, and the chain takes the first that is
    // set; when no other kind is set, the field is read as the boolean member.
    for (const Tavrel::StoredField& field : Tavrel::storedFields())
    {
        // Reals are compared with ==, so any rounding difference between the two reads counts as a
        // difference.
        const bool same = field.textField >= 0       ? a.text[field.textField] == b.text[field.textField]
                          : field.text != nullptr    ? a.*field.text == b.*field.text
                          : field.integer != nullptr ? a.*field.integer == b.*field.integer
                          : field.real != nullptr    ? a.*field.real == b.*field.real
                                                     : a.*field.boolean == b.*field.boolean;
        if (!same)
            return false;
    }
    // These members lie outside the stored-field table, so they are compared on their own.
    if (a.readable != b.readable || a.picturePath != b.picturePath || a.dataSpecStale != b.dataSpecStale)
        return false;
    // Markers must match in count and then one by one in order.
    if (a.markers->GetCount() != b.markers->GetCount())
        return false;
    for (int i = 0; i < a.markers->GetCount(); ++i)
        if (a.markers->GetAt(i) != b.markers->GetAt(i))
            return false;
    // Song, sections, tracks and files are compared level by level, counts first, so that every
    // index is in range on both sides.
    const CPlaylistSong& songA = *a.song;
    const CPlaylistSong& songB = *b.song;
    if (songA.GetSectionCount() != songB.GetSectionCount())
        return false;
    for (int s = 0; s < songA.GetSectionCount(); ++s)
    {
        const CPlaylistSection& sectionA = *songA.GetSection(s);
        const CPlaylistSection& sectionB = *songB.GetSection(s);
        if (sectionA.GetTrackCount() != sectionB.GetTrackCount())
            return false;
        for (int t = 0; t < sectionA.GetTrackCount(); ++t)
        {
            const CPlaylistTrack& trackA = *sectionA.GetTrack(t);
            const CPlaylistTrack& trackB = *sectionB.GetTrack(t);
            if (trackA.GetFileCount() != trackB.GetFileCount())
                return false;
            for (int f = 0; f < trackA.GetFileCount(); ++f)
            {
                const CPlaylistFile& fileA = *trackA.GetFile(f);
                const CPlaylistFile& fileB = *trackB.GetFile(f);
                if (fileA.GetPath() != fileB.GetPath() || fileA.GetStart() != fileB.GetStart() ||
                    fileA.GetEnd() != fileB.GetEnd() || fileA.GetMediaUniqueId() != fileB.GetMediaUniqueId())
                    return false;
            }
        }
    }
    return true;
}

// Each "Track" child is compared as the library's element and as the record
// filled from it, read by the stream and by the whole parse.
inline StreamAgainstWhole compareStreamWithWholeParse(const juce::File& file)
{
    const std::unique_ptr<juce::XmlElement> whole = loadSongListDocument(file);
    Tavrel::SongListStream stream;
    const bool opened = stream.open(file, "Track");
    // A whole parse that fails while the stream opens gives Differs; when both fail the result is
    // BothRefuse.
    if (whole == nullptr)
        return opened ? StreamAgainstWhole::Differs : StreamAgainstWhole::BothRefuse;
    if (!opened)
        return StreamAgainstWhole::OnlyWholeReads;
    const juce::XmlElement* root = stream.root();
    if (root->getTagName() != whole->getTagName() || root->getNumAttributes() != whole->getNumAttributes())
        return StreamAgainstWhole::Differs;
    // Attributes are compared by position, so the same attributes in another order count as
    // Differs.
    for (int i = 0; i < root->getNumAttributes(); ++i)
        if (root->getAttributeName(i) != whole->getAttributeName(i) ||
            root->getAttributeValue(i) != whole->getAttributeValue(i))
            return StreamAgainstWhole::Differs;
    // index counts only "Track" children: with a root of Track, some other element, Track, the
    // stream's children 0 and 1 stand for the first and third elements.
    size_t index = 0;
    for (const auto* child : whole->getChildIterator())
    {
        if (child->getTagName() != "Track")
            continue;
        // The stream holds fewer children than the whole parse has "Track" elements.
        if (index >= stream.childCount())
            return StreamAgainstWhole::Differs;
        const std::unique_ptr<juce::XmlElement> read = readChildElement(stream, index);
        // With false, isEquivalentTo also requires attributes in the same order.
        if (read == nullptr || !read->isEquivalentTo(child, false))
            return StreamAgainstWhole::Differs;
        Tavrel::SongListStream::Element element;
        if (!stream.readChild(index, element))
            return StreamAgainstWhole::Differs;
        ++index;
        Tavrel::TrackInfo fromWhole;
        Tavrel::TrackInfo fromStream;
        juce::String wholeError;
        juce::String streamError;
        const bool wholeComplete = readTrackElement(fromWhole, *child, file.getParentDirectory(), wholeError);
        const bool streamComplete =
            Tavrel::readTrackElement(fromStream, element.root(), file.getParentDirectory(), streamError);
        // Completion, error text and stored parts must all agree, so the same failure on both
        // sides still passes.
        if (wholeComplete != streamComplete || wholeError != streamError || !haveSameStoredParts(fromWhole, fromStream))
            return StreamAgainstWhole::Differs;
    }
    // Extra stream children also differ: with two "Track" elements and three stream children,
    // index ends at 2, not 3.
    return index == stream.childCount() ? StreamAgainstWhole::Same : StreamAgainstWhole::Differs;
}
} // namespace qm::test
