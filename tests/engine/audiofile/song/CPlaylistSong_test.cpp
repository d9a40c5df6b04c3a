/*
 * Tests the playlist song tree, in which a song holds sections, a section holds tracks and a track
 * holds files. MakeSong builds a CPlaylistSong from nested vectors of SongSegment, adding
 * sections, tracks and files in order. Describe walks a song back into the same nested vectors, so
 * a test can compare a whole tree against a literal such as kTwoByTwo with one EXPECT_EQ. The
 * tests cover a new file's defaults, deep copy and self-copy, Clear, and the ContinuesSeamlessly
 * rule over a table of cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audiofile/song/CPlaylistSong.h"

namespace
{
// One file entry of a track, holding the same four values that MakeSong sets and Describe reads
// back.
struct SongSegment
{
    std::u16string path;
    int64_t start;
    int64_t end;
    // Defaults to 0, so a case written with three values has id 0.
    uint32_t id = 0;
};
using Track = std::vector<SongSegment>;
using Section = std::vector<Track>;

// An empty Section gives a section with no tracks, and an empty Track gives a track with no files;
// the edge cases in ContinuesSeamlessly rely on this.
std::unique_ptr<CPlaylistSong> MakeSong(const std::vector<Section>& sections)
{
    auto song = std::make_unique<CPlaylistSong>();
    for (const Section& section : sections)
    {
        CPlaylistSection* s = song->AddSection();
        for (const Track& track : section)
        {
            CPlaylistTrack* t = s->AddTrack();
            for (const SongSegment& segment : track)
            {
                CPlaylistFile* f = t->AddFile();
                f->SetPath(segment.path);
                f->SetStart(segment.start);
                f->SetEnd(segment.end);
                f->SetMediaUniqueId(segment.id);
            }
        }
    }
    return song;
}

// Each loop is bounded by the matching count and reads by index, so the result has the song's
// exact shape and order.
std::vector<Section> Describe(const CPlaylistSong& song)
{
    std::vector<Section> sections;
    for (int s = 0; s < song.GetSectionCount(); ++s)
    {
        Section section;
        const CPlaylistSection* ps = song.GetSection(s);
        for (int t = 0; t < ps->GetTrackCount(); ++t)
        {
            Track track;
            const CPlaylistTrack* pt = ps->GetTrack(t);
            for (int f = 0; f < pt->GetFileCount(); ++f)
            {
                const CPlaylistFile* pf = pt->GetFile(f);
                track.push_back({pf->GetPath(), pf->GetStart(), pf->GetEnd(), pf->GetMediaUniqueId()});
            }
            section.push_back(track);
        }
        sections.push_back(section);
    }
    return sections;
}

// Declared in the same unnamed namespace as SongSegment, so std::vector's == finds it by
// argument-dependent lookup and EXPECT_EQ can compare whole trees.
bool operator==(const SongSegment& a, const SongSegment& b)
{
    return a.path == b.path && a.start == b.start && a.end == b.end && a.id == b.id;
}

// Two sections of two tracks each. The first track holds two files, and the ends mix -1 with real
// frame numbers and ids 0 with 3, so a comparison checks every field.
const std::vector<Section> kTwoByTwo = {
    {{{u"/a/left.wav", 0, 100, 0}, {u"/a/left2.wav", 5, -1, 0}}, {{u"/a/right.wav", 10, 200, 3}}},
    {{{u"/b/one.aif", 0, -1, 0}}, {{u"/b/two.aif", 7, 70, 0}}},
};
} // namespace

TEST(CPlaylistSong, NewFileSegmentCoversTheWholeFile)
{
    CPlaylistTrack track;
    const CPlaylistFile* file = track.AddFile();
    // A new file has an empty path, starts at 0 and ends at -1, which the test name reads as
    // covering the whole file.
    EXPECT_EQ(file->GetPath(), u"");
    EXPECT_EQ(file->GetStart(), 0);
    EXPECT_EQ(file->GetEnd(), -1);
    EXPECT_EQ(file->GetMediaUniqueId(), 0u);
    // With one file, index 1 is past the end and -1 is negative; both give null rather than
    // failing.
    EXPECT_EQ(track.GetFile(1), nullptr);
    EXPECT_EQ(track.GetFile(-1), nullptr);
}

TEST(CPlaylistSong, CopyIsDeepAndIndependent)
{
    auto source = MakeSong(kTwoByTwo);
    source->SetName(u"Source");
    source->GetMarker()->Add(1.5);
    source->GetMarker()->Add(4.0);

    auto copy = std::make_unique<CPlaylistSong>();
    copy->SetName(u"Old");
    copy->AddSection()->AddTrack()->AddFile()->SetPath(u"/old.wav");
    // The section added to copy before this call holding /old.wav is gone afterwards, so CopyFrom
    // replaces the tree rather than appending to it.
    copy->CopyFrom(*source);

    EXPECT_EQ(Describe(*copy), kTwoByTwo);
    // The name is not carried over: copy ends with an empty name, neither "Source" nor "Old",
    // while both markers are copied.
    EXPECT_EQ(copy->GetName(), u"");
    ASSERT_EQ(copy->GetMarker()->GetCount(), 2);
    EXPECT_EQ(copy->GetMarker()->GetAt(1), 4.0);
    // Distinct section pointers show that the copy owns new objects.
    EXPECT_NE(copy->GetSection(0), source->GetSection(0));

    copy->GetSection(0)->GetTrack(0)->GetFile(0)->SetPath(u"/changed.wav");
    // The copy is changed and then destroyed; source is still intact, so the two shared nothing.
    copy.reset();
    EXPECT_EQ(Describe(*source), kTwoByTwo);
    EXPECT_EQ(source->GetName(), u"Source");

    // Copying a song, section or track into itself leaves it as it was.
    source->CopyFrom(*source);
    source->GetSection(0)->CopyFrom(*source->GetSection(0));
    source->GetSection(1)->GetTrack(0)->CopyFrom(*source->GetSection(1)->GetTrack(0));
    EXPECT_EQ(Describe(*source), kTwoByTwo);
    EXPECT_EQ(source->GetMarker()->GetCount(), 2);
}

TEST(CPlaylistSong, ClearRemovesSectionsNameAndMarks)
{
    auto song = MakeSong(kTwoByTwo);
    song->SetName(u"Song");
    song->GetMarker()->Add(2.0);
    song->Clear();
    EXPECT_EQ(song->GetSectionCount(), 0);
    EXPECT_EQ(song->GetSection(0), nullptr);
    EXPECT_EQ(song->GetName(), u"");
    EXPECT_EQ(song->GetMarker()->GetCount(), 0);
}

TEST(CPlaylistSong, ContinuesSeamlessly)
{
    const std::u16string a = u"/music/a.wav";
    // One section with one track holding one segment from 0 to 1000; most cases vary only next
    // against it.
    const std::vector<Section> previous = {{{{a, 0, 1000}}}};
    struct Case
    {
        const char* what;
        std::vector<Section> previous;
        std::vector<Section> next;
        bool expected;
    };
    // From the table: next's first segment must start exactly at previous's end, with the same
    // path compared case-sensitively and the same track count in every track. An end of -1 never
    // continues. Only previous's last section and last segment are checked against next's first.
    // An earlier id of 0 accepts any later id; otherwise the ids must be equal. Empty songs,
    // sections or tracks never continue.
    const Case cases[] = {
        {"same file, next starts at the end", previous, {{{{a, 1000, 2000}}}}, true},
        {"gap of one frame", previous, {{{{a, 1001, 2000}}}}, false},
        {"another path", previous, {{{{u"/music/b.wav", 1000, 2000}}}}, false},
        {"path differs in case", previous, {{{{u"/music/A.wav", 1000, 2000}}}}, false},
        {"another number of tracks", previous, {{{{a, 1000, 2000}}, {{a, 1000, 2000}}}}, false},
        {"previous runs to the end of the file", {{{{a, 0, -1}}}}, {{{{a, 1000, 2000}}}}, false},
        {"last section and last segment count",
         {{{{a, 0, 10}}}, {{{u"/x.wav", 0, 5}, {a, 500, 1000}}}},
         {{{{a, 1000, 2000}, {u"/y.wav", 0, 1}}}, {{{u"/z.wav", 0, 1}}}},
         true},
        {"every track must continue",
         {{{{a, 0, 1000}}, {{u"/b.wav", 0, 1000}}}},
         {{{{a, 1000, 2000}}, {{u"/b.wav", 999, 2000}}}},
         false},
        {"both tracks continue",
         {{{{a, 0, 1000}}, {{u"/b.wav", 0, 1000}}}},
         {{{{a, 1000, 2000}}, {{u"/b.wav", 1000, 2000}}}},
         true},
        {"earlier id 0: later id ignored", {{{{a, 0, 1000, 0}}}}, {{{{a, 1000, 2000, 9}}}}, true},
        {"earlier id 7, later 7", {{{{a, 0, 1000, 7}}}}, {{{{a, 1000, 2000, 7}}}}, true},
        {"earlier id 7, later 8", {{{{a, 0, 1000, 7}}}}, {{{{a, 1000, 2000, 8}}}}, false},
        {"earlier id 7, later 0", {{{{a, 0, 1000, 7}}}}, {{{{a, 1000, 2000, 0}}}}, false},
        {"previous without sections", {}, {{{{a, 1000, 2000}}}}, false},
        {"next without sections", previous, {}, false},
        {"previous section without tracks", {{}}, {{}}, false},
        {"previous track without segments", {{{}}}, {{{{a, 0, 1}}}}, false},
        {"next track without segments", previous, {{{}}}, false},
    };
    for (const Case& c : cases)
    {
        auto prev = MakeSong(c.previous);
        auto next = MakeSong(c.next);
        // The song that follows comes first and the earlier song second.
        EXPECT_EQ(ContinuesSeamlessly(next.get(), prev.get()), c.expected) << c.what;
    }

    auto prev = MakeSong(previous);
    // A null song on either side, or a null section passed to IsContinuedBy, gives false rather
    // than crashing.
    EXPECT_FALSE(ContinuesSeamlessly(nullptr, prev.get()));
    EXPECT_FALSE(ContinuesSeamlessly(prev.get(), nullptr));
    EXPECT_FALSE(prev->GetSection(0)->IsContinuedBy(nullptr));
}
