/*
 * Gives audio writers their file size and length, and two ways to end a write: Cancel closes and
 * deletes the open file, while CloseAndRename closes it and moves it to a new path without
 * replacing an existing file.
 */
#include "engine/audiofile/io/CAudioFileWriteBase.h"

#include <string>

#include "engine/audiofile/foundation/NumberHelpers.h"
#include "platform/files/FileSafety.h"

CAudioFileWriteBase::CAudioFileWriteBase()
    : CBinaryFile64(true)
{
}

CAudioFileWriteBase::~CAudioFileWriteBase() = default;

uint64_t CAudioFileWriteBase::GetFileSize()
{
    return static_cast<uint64_t>(GetFileLength());
}

void CAudioFileWriteBase::GetLengthHourMinSec(int* hours, int* minutes, float* seconds)
{
    SecondsToHourMinSec(GetLengthInSeconds(), hours, minutes, seconds);
}

double CAudioFileWriteBase::GetLengthInSeconds()
{
    const uint32_t rate = GetSampleRate();
    // A rate of 0 gives a length of 0 instead of dividing by zero; for example, 88200 frames at
    // 44100 Hz give 2.0 seconds.
    if (rate == 0)
        return 0.0;
    return static_cast<double>(GetWrittenFrames()) / rate;
}

void CAudioFileWriteBase::Cancel()
{
    if (!IsOpen())
        return;
    // The path is read while the file is still open, and the file is closed before it is removed.
    const std::u16string path = GetPath();
    Close();
    std::string narrow;
    // A cancelled write tells nobody; a file that will not go is only left over.
    if (PathToUtf8(path, narrow))
        (void)qm::platform::removeFile(narrow);
}

bool CAudioFileWriteBase::CloseAndRename(const char16_t* newPath)
{
    if (!IsOpen())
        return false;
    const std::u16string path = GetPath();
    const bool closed = Close();
    std::string from;
    std::string to;
    // With no new path, or a path that cannot become UTF-8, the file stays closed under its old
    // name.
    if (newPath == nullptr || !PathToUtf8(path, from) || !PathToUtf8(newPath, to))
        return false;
    const bool renamed = qm::platform::renameNoReplace(from, to) == qm::platform::RenameResult::Ok;
    // True only when both succeed; a failed close still tries the rename.
    return closed && renamed;
}
