#include "app/songlist/TVSLReader.h"

#include <algorithm>

#include "app/core/CBJXResource.h"
#include "app/songlist/SongListFile.h"
#include "app/songlist/TrackInfo.h"
#include "engine/audiofile/song/CSongRead.h"

namespace Tavrel
{
TVSLReader::TVSLReader(const juce::File& file)
    : m_folder(file.getParentDirectory()),
      m_songReader(std::make_unique<CSongRead>())
{
    if (!m_stream.open(file, "Track") || m_stream.root()->getTagName() != "QuillmarkProject")
    {
        m_errorText = CBJXResource::GetString("Songlist_Invalid");
        return;
    }
    if (parseVersion(m_stream.root()->getStringAttribute("version")) > kCurrentVersion)
    {
        m_errorText = CBJXResource::GetString("Songlist_NewerVersion");
        return;
    }
    m_count = m_stream.childCount();
}

TVSLReader::~TVSLReader() = default;

uint32_t TVSLReader::parseVersion(const juce::String& text)
{
    const juce::String kept = text.retainCharacters("0123456789.");
    juce::StringArray fields;
    fields.addTokens(kept, ".", "");
    // Fields are OR-ed at their places as they stand, so a field above 255
    // reaches into the next higher one (1.0.0.256 is above 1.0.0.0). A
    // version too large for 32 bits counts as the largest one: it is newer.
    uint64_t version = 0;
    for (int i = 0; i < 4 && i < fields.size(); ++i)
    {
        uint64_t field = 0;
        for (const auto c : fields[i])
            field = std::min<uint64_t>(field * 10u + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFu);
        version |= field << (8 * (3 - i));
    }
    if (version > 0xFFFFFFFFu)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(version);
}

bool TVSLReader::hasNext()
{
    return m_index < m_count;
}

double TVSLReader::getProgress()
{
    if (!hasNext())
        return 1.0;
    return static_cast<double>(m_index) / static_cast<double>(m_count);
}

TrackInfo* TVSLReader::next()
{
    if (!hasNext())
        return nullptr;
    auto* record = new TrackInfo();
    // A song element that no longer reads as it did when the file was opened
    // (the file changed meanwhile) gives a record with every part missing.
    if (!m_stream.readChild(m_index, m_element))
        m_element.makeEmpty("Track");
    readTrackElement(*record, m_element.root(), m_folder, m_errorText);
    if (record->getFormatName() == "WMA" && record->lossless)
        record->refreshDataSpec(*m_songReader, nullptr, false);
    ++m_index;
    return record;
}
} // namespace Tavrel
