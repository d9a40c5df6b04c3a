/*
 * Opens an audio file through a replaceable factory and loads the picture from its tag into the
 * base class's data. After a successful load, the audio reader is released.
 */
#include "engine/audiofile/tags/CAudioFileAttachedPictureRead.h"

#include <atomic>

#include "engine/audiofile/io/AudioFileReaderFactory.h"

namespace
{
std::atomic<CAudioFileAttachedPictureRead::ReaderFactory> g_readerFactory{&CreateAudioFileReaderForPicture};
} // namespace

CAudioFileAttachedPictureRead::CAudioFileAttachedPictureRead() = default;

CAudioFileAttachedPictureRead::~CAudioFileAttachedPictureRead()
{
    CAudioFileAttachedPictureRead::Close();
}

void CAudioFileAttachedPictureRead::SetReaderFactory(ReaderFactory factory)
{
    g_readerFactory = factory;
}

bool CAudioFileAttachedPictureRead::Open(const char16_t* path)
{
    Close();
    // The factory is read once, so a change made during this call cannot take effect halfway
    // through it.
    const ReaderFactory factory = g_readerFactory;
    if (factory == nullptr || path == nullptr)
        return false;
    m_reader.reset(factory(path));
    return m_reader != nullptr;
}

void CAudioFileAttachedPictureRead::Close()
{
    m_reader.reset();
    CImageFileReadBase::Close();
}

uint32_t CAudioFileAttachedPictureRead::GetDataSize()
{
    return m_reader != nullptr ? m_reader->GetPictureDataSize() : GetLoadedSize();
}

uint32_t CAudioFileAttachedPictureRead::Load()
{
    if (m_reader == nullptr)
        return GetLoadedSize(); // loaded already, or nothing open
    // Data loaded earlier is dropped before the new read.
    CImageFileReadBase::Close();
    const uint32_t size = GetDataSize();
    if (size == 0 || size > kMaxPictureBytes)
        return 0;
    m_data.resize(size);
    const int got = m_reader->ReadPictureData(m_data.data(), size);
    if (got <= 0)
    {
        CImageFileReadBase::Close();
        return 0;
    }
    // The data shrinks to the bytes actually read. Once the reader is released, GetDataSize
    // reports this loaded size.
    m_data.resize(static_cast<uint32_t>(got));
    m_reader.reset();
    return static_cast<uint32_t>(got);
}
