/*
 * Implements the picture readers. CreateImageFileRead first tries the path as an audio file
 * carrying an attached picture, then as a JPEG or PNG chosen by its lower-cased extension, and
 * returns the first reader whose Open succeeds. The standard readers keep the open file in m_file
 * only after its signature check passes. Load then copies the whole file from its start into
 * m_data, so GetDataSize and Load return 0 until Open has succeeded.
 */
#include "engine/audiofile/tags/CImageFileRead.h"

#include <algorithm>
#include <cstring>

#include "engine/audiofile/foundation/EngineText.h"
#include "engine/audiofile/foundation/FileNameHelpers.h"
#include "engine/audiofile/tags/CAudioFileAttachedPictureRead.h"

CImageFileReadBase::CImageFileReadBase() = default;

CImageFileReadBase::~CImageFileReadBase() = default;

void CImageFileReadBase::Close()
{
    m_data.clear();
    // clear alone keeps the capacity; shrink_to_fit also gives back the buffer, so a closed reader
    // holds no picture bytes.
    m_data.shrink_to_fit();
}

CStandardImageFileReadBase::CStandardImageFileReadBase() = default;

CStandardImageFileReadBase::~CStandardImageFileReadBase() = default;

void CStandardImageFileReadBase::Close()
{
    m_file.reset();
    CImageFileReadBase::Close();
}

bool CStandardImageFileReadBase::OpenChecked(const char16_t* path, uint32_t signatureSize,
                                             bool (*check)(const uint8_t*))
{
    // Closing first means a failed Open leaves no file and no data, even after an earlier
    // successful Open.
    Close();
    auto file = std::make_unique<CBinaryFile64>(false);
    if (!file->Open(path))
        return false;
    uint8_t bytes[16] = {};
    // A file shorter than the signature fails here, and the local unique_ptr destroys the file
    // object on return.
    if (file->Read(bytes, signatureSize) != signatureSize || !check(bytes))
        return false;
    m_file = std::move(file);
    return true;
}

uint32_t CStandardImageFileReadBase::GetDataSize()
{
    if (m_file == nullptr)
        return 0;
    // Lengths above 0xFFFFFFFF are clamped to fit the 32-bit result; Load still checks the size
    // against kMaxPictureBytes.
    return static_cast<uint32_t>(std::min<int64_t>(m_file->GetFileLength(), 0xFFFFFFFF));
}

uint32_t CStandardImageFileReadBase::Load()
{
    // Only the base Close: earlier data is dropped but m_file stays open for the read below.
    CImageFileReadBase::Close();
    const uint32_t size = GetDataSize();
    if (size == 0 || size > kMaxPictureBytes)
        return 0;
    m_data.resize(size);
    m_file->Seek(0, SEEK_SET);
    const uint32_t got = m_file->Read(m_data.data(), size);
    // A read of zero bytes counts as failure and frees the buffer; a short read keeps only the
    // bytes actually read.
    if (got == 0)
    {
        CImageFileReadBase::Close();
        return 0;
    }
    m_data.resize(got);
    return got;
}

bool CJpegFileRead::Open(const char16_t* path)
{
    return OpenChecked(path, 10, &IsJpegSignature);
}

bool CPngFileRead::Open(const char16_t* path)
{
    return OpenChecked(path, 4, &IsPngSignature);
}

namespace
{
template <typename Reader>
CImageFileReadBase* TryOpen(const char16_t* path)
{
    auto reader = std::make_unique<Reader>();
    return reader->Open(path) ? reader.release() : nullptr;
}
} // namespace

CImageFileReadBase* CreateImageFileRead(const char16_t* path)
{
    if (path == nullptr || path[0] == 0)
        return nullptr;
    if (CImageFileReadBase* reader = TryOpen<CAudioFileAttachedPictureRead>(path))
        return reader;

    // Sized to the whole path plus a terminator, enough for any extension taken from it.
    std::u16string extension(std::char_traits<char16_t>::length(path) + 1, u'\0');
    GetFileExtension(extension.data(), path);
    std::u16string lower(extension.size(), u'\0');
    ToLowerWide(lower.data(), extension.c_str());
    // Trims at the first terminator so the comparisons see only the extension, e.g. "JPG" becomes
    // "jpg" of length 3.
    lower.resize(std::char_traits<char16_t>::length(lower.c_str()));

    // With no extension both JPEG and PNG are tried in turn; an extension such as "gif" gives
    // null.
    if (lower == u"jpg" || lower == u"jpeg" || lower.empty())
        if (CImageFileReadBase* reader = TryOpen<CJpegFileRead>(path))
            return reader;
    if (lower == u"png" || lower.empty())
        if (CImageFileReadBase* reader = TryOpen<CPngFileRead>(path))
            return reader;
    return nullptr;
}
