/*
 * Burns the session's songs to a disc. start runs on the caller's thread: it copies and opens the
 * selected drive, gathers the songs, checks sizes and free space, creates a private image folder
 * and starts the converter and this session's thread, stopping at the first step that fails. run
 * waits for a blank disc, runs the normalise pass, has the converter write each song as a track
 * into the image folder, then writes the disc as many times as the user asks. On every path, run
 * then releases the converter, the track files, the drive and the folder. Drive calls go under the
 * burner's recursive lock, except cancel and the polling of a running write; notify wakes the
 * thread's waits early.
 */
#include "session/export/DiscBurnSession.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "app/core/CBJXResource.h"
#include "app/core/TextFormatting.h"
#include "app/core/WideText.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "disc/CAudioDiscBurnProxy.h"
#include "engine/audiofile/song/CPlaylistSong.h"
#include "platform/files/FileSafety.h"
#include "platform/thread/ThreadName.h"
#include "session/export/CTVConverterThread.h"
#include "session/export/DiscLocation.h"

namespace Tavrel
{
namespace
{
// Audio CD track limit; gatherSongsForTheDisc refuses more songs than this.
constexpr int kMaxTracks = 99;
// A shorter song raises a warning, only for format index 0, that silence is appended.
constexpr double kMinTrackSeconds = 4.0;
// createImageFolder names folders with this prefix and a 14-digit local time stamp;
// findLeftoverDiscImages matches the prefix followed by exactly 14 digits.
constexpr const char* kImagePrefix = "TavrelDiscImage_";

using BurnerLock = std::lock_guard<std::recursive_mutex>;

// The drive-record flag that says whether a drive writes a disc type; -1 for
// a type no drive writes.
int MediaFlagOf(DiscTypeCode type)
{
    // Maps a disc type code to an index into the copied drive record's mediaFlags; for example,
    // type 5 reads flag 4. checkDisc treats -1 as a type the drive cannot write.
    switch (type)
    {
    case 2:
        return 2; // CD-R
    case 3:
        return 3; // CD-RW
    case 5:
        return 4; // DVD-R
    case 7:
        return 5; // DVD-RW
    case 14:
        return 6; // DVD-R DL
    case 6:
        return 8; // DVD-RAM
    case 12:
        return 9; // DVD+R
    case 8:
        return 10; // DVD+RW
    case 13:
        return 11; // DVD+R DL
    default:
        return -1;
    }
}

// Both codes mean an empty drive to checkDisc and discPresent.
bool NoDisc(DiscTypeCode type)
{
    return type == -1 || type == -2;
}
} // namespace

// Only stores the proxy and the parameters; the drive and the songs are examined in start.
DiscBurnSession::DiscBurnSession(CAudioDiscBurnProxy* proxy, const DiscBurnParameter& disc,
                                 const CommonExportParameter& common)
    : OutputExportSessionBase(common),
      juce::Thread("DiscBurnSessionThread"),
      m_proxy(proxy),
      m_disc(disc)
{
}

DiscBurnSession::~DiscBurnSession()
{
    stopSessionThread(*this);
}

CAudioDiscBurnBase* DiscBurnSession::getBurner() const
{
    // Null without a proxy; most callers then fail or do nothing.
    return m_proxy != nullptr ? m_proxy->GetBurner() : nullptr;
}

unsigned DiscBurnSession::getOutputSampleRate()
{
    // Format index 0 gets 44100 Hz. Any other format passes 0, and that same value goes to
    // BeginTracks and to the converter settings.
    return m_disc.getDiscFormatIndex() == 0 ? 44100u : 0u;
}

bool DiscBurnSession::hasSucceeded()
{
    CAudioDiscBurnBase* burner = getBurner();
    // A write whose StartBurn was refused leaves m_writeStarted false, so it counts as failed
    // whatever the drive's last result says.
    if (!m_writeStarted.load() || burner == nullptr)
        return false;
    const CDiscBurnImp* imp = burner->GetBurnImp();
    return imp != nullptr && imp->GetLastResult() == qm::platform::RecorderResult::Ok;
}

juce::String DiscBurnSession::getFailureText()
{
    // The drive layer reports no text of its own.
    return CBJXResource::GetString("DiscBurn_Failed");
}

void DiscBurnSession::cancelHook()
{
    // Set first: if a write is already polling, writeDisc consumes this flag and calls the drive's
    // cancel again.
    m_cancelRequest.store(true);
    // The drive layer's cancel is an atomic flag: safe without the lock.
    if (CAudioDiscBurnBase* burner = getBurner())
        if (CDiscBurnImp* imp = burner->GetBurnImp())
            imp->Cancel();
    // Wakes run from wait(kPollMs) so it sees the cancel at once, not a poll later.
    notify();
}

juce::Array<juce::File> DiscBurnSession::findLeftoverDiscImages(const juce::File& temporaryFolder)
{
    juce::Array<juce::File> found;
    // Not recursive: only the direct subfolders are examined.
    for (const juce::File& child : temporaryFolder.findChildFiles(juce::File::findDirectories, false, "*"))
    {
        const juce::String name = child.getFileName();
        // A symbolic link is never returned, even with a matching name.
        if (child.isSymbolicLink() || !name.startsWith(kImagePrefix))
            continue;
        const juce::String stamp = name.substring(juce::String(kImagePrefix).length());
        // The stamp must be exactly the 14 digits written by the strftime pattern in
        // createImageFolder.
        if (stamp.length() == 14 && stamp.containsOnly("0123456789"))
            found.add(child);
    }
    return found;
}

bool DiscBurnSession::start()
{
    juce::String drivePath;
    // Each step reports its own error or warning before it returns false. Only startConverting,
    // the last step, starts any thread.
    const bool driveKnown = copySelectedDriveRecord();
    requestAudioCdBurner();
    if (!openSelectedDrive(driveKnown, drivePath))
        return false;
    if (!gatherSongsForTheDisc())
        return false;
    if (!askAboutSongsOnTheDisc(drivePath))
        return false;
    const juce::File tempFolder = checkedTemporaryFolder();
    // An empty File means the folder check failed and has already been reported.
    if (tempFolder == juce::File())
        return false;
    if (!checkSizes(tempFolder))
        return false;
    if (!prepareDiscImage(tempFolder))
        return false;
    startConverting();
    return true;
}

bool DiscBurnSession::copySelectedDriveRecord()
{
    // An index outside the list leaves the record zeroed.
    CAudioDiscBurnBase* burner = getBurner();
    const int driveIndex = m_disc.getDriveIndex();
    if (burner == nullptr)
        return false;
    const BurnerLock guard(burner->GetLock().m_section);
    const CDiscBurnImp* imp = burner->GetBurnImp();
    if (imp == nullptr)
        return false;
    const std::vector<DiscBurnDeviceRecord>& devices = imp->GetDevices();
    if (driveIndex < 0 || static_cast<size_t>(driveIndex) >= devices.size())
        return false;
    // Copied so that checkDisc can read the drive's media flags later without touching the device
    // list.
    m_drive = devices[static_cast<size_t>(driveIndex)];
    return true;
}

void DiscBurnSession::requestAudioCdBurner()
{
    if (m_proxy == nullptr)
        return;
    const BurnerLock guard(m_proxy->GetLock().m_section);
    m_proxy->SetRequestedDiscKind(CAudioDiscBurnProxy::kDiscKindAudioCD);
    if (m_proxy->GetCurrentDiscKind() != CAudioDiscBurnProxy::kDiscKindAudioCD)
        m_proxy->SetRecreate(true);
}

bool DiscBurnSession::openSelectedDrive(bool driveKnown, juce::String& drivePath)
{
    bool opened = false;
    CAudioDiscBurnBase* burner = getBurner();
    if (driveKnown && burner != nullptr)
    {
        const BurnerLock guard(burner->GetLock().m_section);
        if (CDiscBurnImp* imp = burner->GetBurnImp())
        {
            // The path is used only by askAboutSongsOnTheDisc, which start reaches only when the
            // select succeeded.
            opened = imp->SelectDevice(m_disc.getDriveIndex()) == DiscResult::Ok;
            drivePath = toJuceString(imp->GetDrivePath());
        }
    }
    if (!opened)
        notifyError("DiscBurn_CannotOpenDrive", {}, {});
    return opened;
}

bool DiscBurnSession::gatherSongsForTheDisc()
{
    if (!gatherSongs("DiscBurn_FileNotFound", "DiscBurn_NoSongToExport"))
        return false;
    if (m_songs.size() > kMaxTracks)
    {
        notifyError("DiscBurn_TooManyTracks", {}, {});
        return false;
    }
    // Without a stored host this fails with no message; the later steps read their tracks through
    // the host.
    return CTVHost::GetStoredInstance() != nullptr;
}

bool DiscBurnSession::askAboutSongsOnTheDisc(const juce::String& drivePath)
{
    m_songsOnDisc = false;
    CTVHost* host = CTVHost::GetStoredInstance();
    const DiscLocation disc(drivePath);
    juce::SparseSet<int> onDisc;
    // An empty location from the drive path skips the whole scan.
    for (int i = 0; i < m_songs.size() && !disc.isEmpty(); ++i)
    {
        std::vector<CPlaylistFile*> files;
        host->GetTrack(m_songs[i])->getSourceFiles(files);
        for (const CPlaylistFile* f : files)
            if (disc.holds(toJuceString(f->GetPath())))
                onDisc.addRange({m_songs[i], m_songs[i] + 1});
    }
    if (onDisc.isEmpty())
        return true;
    m_songsOnDisc = true;
    // Returns the user's answer. With m_songsOnDisc set, run skips the first wait for a blank disc
    // and ejects the source disc only after the image is built.
    return notifyWarning("DiscBurn_NeedToReplaceDisc", onDisc, {});
}

juce::File DiscBurnSession::checkedTemporaryFolder()
{
    const juce::String tempText = getCommon().getItemText(CommonExportParameter::kTempDirectory);
    // A relative path counts as no folder at all.
    const juce::File tempFolder = juce::File::isAbsolutePath(tempText) ? juce::File(tempText) : juce::File();
    if (tempFolder == juce::File() || !tempFolder.isDirectory())
    {
        notifyError("DiscBurn_CannotCreateTempDir", {}, {});
        return {};
    }
    return tempFolder;
}

bool DiscBurnSession::checkSizes(const juce::File& tempFolder)
{
    CTVHost* host = CTVHost::GetStoredInstance();
    juce::SparseSet<int> shortSongs, overSize;
    m_requiredSize = 0;
    for (int i = 0; i < m_songs.size(); ++i)
    {
        const double seconds = host->GetTrack(m_songs[i])->getLengthInSeconds();
        // Uses 44100 frames per second at 4 bytes per frame plus a header, whatever the format.
        // For example, 60 s gives 2,646,000 frames, which is 10,584,000 bytes plus kHeaderBytes.
        const uint64_t bytes = static_cast<uint64_t>(seconds * 44100.0) * 4 + kHeaderBytes;
        if (seconds < kMinTrackSeconds)
            shortSongs.addRange({m_songs[i], m_songs[i] + 1});
        if (bytes > kFourGiB)
            overSize.addRange({m_songs[i], m_songs[i] + 1});
        m_requiredSize += bytes;
    }
    const int64_t free = freeSpaceOf(tempFolder);
    // A negative free space (unknown) counts as full. This check comes before the size check, so
    // its error wins.
    if (free < 0 || static_cast<uint64_t>(free) < m_requiredSize + kSpareBytes)
    {
        notifyError("DiscBurn_DiskFull", {}, {formatByteSize(true, m_requiredSize + kSpareBytes)});
        return false;
    }
    if (!overSize.isEmpty())
    {
        notifyError("DiscBurn_Over4GB", overSize, {});
        return false;
    }
    // Short songs matter only for format index 0; declining the warning ends start.
    return shortSongs.isEmpty() || m_disc.getDiscFormatIndex() != 0 ||
           notifyWarning("DiscBurn_SilenceAppended", shortSongs, {});
}

bool DiscBurnSession::createImageFolder(const juce::File& tempFolder)
{
    // Private to this user; a taken name is never reused (the counter goes
    // on), so nothing races another program in a shared temporary folder.
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    const juce::String timed = juce::String(kImagePrefix) + juce::String(stamp);
    // n = -1 tries the plain stamped name first, then the suffixes "_0" to "_999". A taken name
    // moves on, a hard failure stops at once, and 1001 taken names give false.
    for (int n = -1; n < 1000; ++n)
    {
        const juce::File folder = tempFolder.getChildFile(n < 0 ? timed : timed + "_" + juce::String(n));
        const auto result = qm::platform::createPrivateFolder(folder.getFullPathName().toStdString());
        if (result == qm::platform::CreateFolderResult::Created)
        {
            m_imageFolder = folder;
            return true;
        }
        if (result == qm::platform::CreateFolderResult::Failed)
            return false;
    }
    return false;
}

bool DiscBurnSession::prepareDiscImage(const juce::File& tempFolder)
{
    CAudioDiscBurnBase* burner = getBurner();
    bool prepared = false;
    if (createImageFolder(tempFolder))
    {
        const BurnerLock guard(burner->GetLock().m_section);
        // BeginTracks runs only when the burner accepted the folder; both calls must return Ok.
        prepared = burner->SetTempDirectory(toEngineText(m_imageFolder.getFullPathName() + "/")) == DiscResult::Ok &&
                   burner->BeginTracks(toEngineText(m_disc.getAlbumTitle()), toEngineText(m_disc.getAlbumPerformer()),
                                       getOutputSampleRate(), static_cast<uint32_t>(m_disc.getDiscFormatIndex()),
                                       0) == DiscResult::Ok;
    }
    if (!prepared)
    {
        // Removes a folder that was created but not accepted, so a failed start leaves no image
        // folder behind.
        removeImageFolder();
        notifyError("DiscBurn_CannotCreateTempDir", {}, {});
    }
    return prepared;
}

void DiscBurnSession::startConverting()
{
    CAudioDiscBurnBase* burner = getBurner();
    const int speed = m_disc.getWriteSpeed();
    // A speed of 0 in the parameters asks for the drive's maximum.
    burner->SetRequestedWriteSpeed(speed == 0 ? CAudioDiscBurnBase::kMaximumWriteSpeed : static_cast<uint32_t>(speed));
    ConverterSettings settings;
    settings.songs = m_songs;
    settings.sampleRate = getOutputSampleRate();
    settings.gap = m_disc.getGapSeconds();
    settings.burner = burner;
    settings.ditherType = getCommon().getChoiceValue(CommonExportParameter::kDitherType);
    settings.dsdFilter = getCommon().getChoiceValue(CommonExportParameter::kDsdFilter);
    auto converter = std::make_unique<CTVConverterThread>(settings);
    // Runs on the converter thread when it finishes; notify wakes this session's thread from its
    // wait.
    converter->setFinishedCallback([this] { notify(); });
    setConverterThread(std::move(converter));
    // Cleared before run starts, so only a cancel made from here on reaches writeDisc.
    m_cancelRequest.store(false);
    notifyStarted();
    startThread();
}

const char* DiscBurnSession::checkDisc()
{
    // m_lastTexts carries the texts for the returned key; only OverDiscSize fills it, with the
    // required size.
    m_lastTexts.clear();
    CAudioDiscBurnBase* burner = getBurner();
    if (burner == nullptr)
        return "DiscBurn_DiscNotFound";
    const BurnerLock guard(burner->GetLock().m_section);
    CDiscBurnImp* imp = burner->GetBurnImp();
    if (imp == nullptr)
        return "DiscBurn_DiscNotFound";
    // A refresh that fails leaves the disc type unknown, which the checks below answer.
    (void)imp->RefreshDiscInfo();
    const DiscTypeCode type = imp->GetDiscType();
    if (NoDisc(type))
        return "DiscBurn_DiscNotFound";
    // A used disc is reported as used (or erasable) before its type is checked.
    if (!imp->IsDiscBlank())
        return imp->IsDiscErasable() ? "DiscBurn_UsedErasableDisc" : "DiscBurn_UsedDisc";
    const std::vector<DiscTypeCode>& accepted = burner->GetAcceptedDiscTypes();
    if (std::find(accepted.begin(), accepted.end(), type) != accepted.end())
    {
        const int flag = MediaFlagOf(type);
        if (flag < 0 || m_drive.mediaFlags[flag] == 0)
            return "DiscBurn_DriveCannotBurnThisTypeOfDisc";
        // Strictly less: a required size equal to the free space is refused as too big.
        if (m_requiredSize < burner->GetDiscFreeSpace())
            return nullptr;
        m_lastTexts.add(formatByteSize(true, m_requiredSize));
        return "DiscBurn_OverDiscSize";
    }
    // A type the burner does not accept gets the message for the chosen format.
    return m_disc.getDiscFormatIndex() == 0 ? "DiscBurn_UnsuitableForAudioCD" : "DiscBurn_UnsuitableForDSDDisc";
}

bool DiscBurnSession::discPresent()
{
    CAudioDiscBurnBase* burner = getBurner();
    if (burner == nullptr)
        return false;
    const BurnerLock guard(burner->GetLock().m_section);
    const CDiscBurnImp* imp = burner->GetBurnImp();
    return imp != nullptr && !NoDisc(imp->GetDiscType());
}

void DiscBurnSession::eject()
{
    CAudioDiscBurnBase* burner = getBurner();
    if (burner == nullptr)
        return;
    const BurnerLock guard(burner->GetLock().m_section);
    if (CDiscBurnImp* imp = burner->GetBurnImp())
        imp->Eject();
}

// Returns true once checkDisc passes, false on cancel or thread exit; polls every kPollMs.
bool DiscBurnSession::waitForBlankDisc()
{
    juce::String lastShown;
    for (;;)
    {
        if (isCancelled() || threadShouldExit())
            return false;
        const char* key = checkDisc();
        if (key == nullptr)
            return true;
        // Raises an event only when the key changes, so an unchanged state is not announced on
        // every poll.
        if (lastShown != key)
        {
            const bool empty = juce::String(key) == "DiscBurn_DiscNotFound";
            // No event is raised under the burner's lock: checkDisc let go.
            notifyProgress(0.0, empty ? "DiscBurn_WaitForBlankDisc" : key, m_lastTexts);
            lastShown = key;
            // A rejected disc goes out; its message stays until another
            // disc has been examined.
            if (!empty && discPresent())
            {
                eject();
                // For example, a used disc shows UsedDisc and is ejected. The empty drive that
                // follows matches lastShown and stays silent, until a new disc is examined.
                lastShown = "DiscBurn_DiscNotFound";
            }
        }
        wait(kPollMs);
    }
}

bool DiscBurnSession::createImage()
{
    // A track file that could not be written fails its song too.
    const ConversionOutcome outcome = driveConverter(*this, "DiscBurn_CreateTemp");
    // Tracks that could not be written are merged with those that failed to open into one set.
    juce::SparseSet<int> failed = outcome.failed;
    for (int i = 0; i < outcome.writeFailed.size(); ++i)
        failed.addRange({outcome.writeFailed[i], outcome.writeFailed[i] + 1});
    // Read failures get their own message and end the image first; the other failures are then not
    // reported.
    if (!outcome.readFailed.isEmpty())
    {
        notifyError("Export_CannotReadSourceFile", outcome.readFailed, {});
        return false;
    }
    if (!failed.isEmpty())
    {
        notifyError("DiscBurn_CannotCreateTempFile", failed, {});
        return false;
    }
    // A cancelled conversion with no failures still aborts the run.
    return !isCancelled();
}

void DiscBurnSession::writeDisc()
{
    // Cleared first so that hasSucceeded reads false for an attempt whose start is refused.
    m_writeStarted.store(false);
    CAudioDiscBurnBase* burner = getBurner();
    if (burner == nullptr)
        return;
    // A refused start (no blank disc of the right type, no write mode, a
    // failed track file) is a failed write, not a wait for ever.
    if (burner->StartBurn() != DiscResult::Ok)
        return;
    m_writeStarted.store(true);
    CDiscBurnImp* imp = burner->GetBurnImp();
    // The polling of a running write goes without the burner's lock.
    while (imp != nullptr && imp->IsBusy())
    {
        const char* key = nullptr;
        // States 1 to 4 name the write phase; any other state sends a null key.
        switch (imp->GetState())
        {
        case 1:
            key = "DiscBurn_OpenSession";
            break;
        case 2:
            key = "DiscBurn_WriteTracks";
            break;
        case 3:
            key = "DiscBurn_CloseSession";
            break;
        case 4:
            key = "DiscBurn_Verify";
            break;
        default:
            break;
        }
        if (isCancelled())
            key = "DiscBurn_Cancelling";
        // exchange consumes the request, so the drive's cancel is called once for each cancelHook.
        if (m_cancelRequest.exchange(false))
            imp->Cancel();
        notifyProgress(imp->GetProgress(), key, {});
        wait(kPollMs);
    }
    // The disc goes out after every write, whether it succeeded or failed.
    if (discPresent())
        eject();
}

void DiscBurnSession::removeImageFolder()
{
    // Reset afterwards, so a second call (from prepareDiscImage, then run) deletes nothing.
    if (m_imageFolder != juce::File())
        m_imageFolder.deleteRecursively();
    m_imageFolder = juce::File();
}

void DiscBurnSession::run()
{
    qm::platform::setCurrentThreadName(getThreadName().toStdString());
    bool aborted = false;
    // A source disc must stay in the drive until the converter has read it, so the first wait is
    // skipped.
    if (!m_songsOnDisc && !waitForBlankDisc())
        aborted = true;
    else if (!runNormalizePass(this))
        aborted = true;
    else
    {
        notifyProcessingStarted();
        if (!createImage())
            aborted = true;
        else
        {
            {
                const juce::MessageManagerLock lock(this);
                // If the lock is not gained (for example, when the thread is asked to exit), the
                // current track is left unchanged.
                if (lock.lockWasGained())
                    if (CTVHost* host = CTVHost::GetStoredInstance())
                        host->SetCurrentTrack(host->GetCurrentIndexForMode(CTVHost::kPlayerMode), true, false);
            }
            // Ejects the source disc only now, after the image has been built from it.
            if (m_songsOnDisc)
                eject();
            for (;;)
            {
                if (!waitForBlankDisc())
                {
                    aborted = true;
                    break;
                }
                writeDisc();
                if (isCancelled())
                {
                    aborted = true;
                    break;
                }
                // Each repeat waits for a new blank disc and writes the same image; the loop ends
                // when the user declines.
                if (!notifyAskRepeat())
                    break;
            }
        }
    }
    // The end, on every path: the converter goes first (it may still hold
    // the track files), then the track files, the drive and the folder.
    takeConverterThread().reset();
    if (CAudioDiscBurnBase* burner = getBurner())
    {
        const BurnerLock guard(burner->GetLock().m_section);
        burner->ClearTempFiles();
        if (CDiscBurnImp* imp = burner->GetBurnImp())
            imp->CloseDevice();
    }
    removeImageFolder();
    // A cancel counts as aborted even after a write that completed.
    notifyFinished(aborted || isCancelled());
    markRunEnded();
}
} // namespace Tavrel
