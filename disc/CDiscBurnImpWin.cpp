/*
 * Manages the platform's disc recorders: scanning and selecting a drive, reading the inserted
 * disc's type, space and supported write speeds, and running one erase or write job on a worker
 * thread. The constructor starts the recorder library and fills the device list. SelectDevice
 * opens a recorder, and RefreshDiscInfo then fills the disc fields. StartErase, or a derived
 * StartBurn, stores a command in m_command and starts the worker; run executes it and stores the
 * result. run resets m_command to kCommandWrite last, so IsBusy, which every drive-touching call
 * checks first, turns false only after the result is in place.
 */
#include "disc/CDiscBurnImpWin.h"

#include <algorithm>
#include <limits>

#include "engine/audiofile/foundation/Utf8ToWide.h"
#include "platform/burn/DiscRecorderRegistry.h"

namespace
{
// Priority requested for the worker thread; StartWorker ignores whether the request succeeds.
constexpr int kWorkerPriority = 5;
constexpr uint32_t kAudioSectorBytes = 2352;
constexpr uint32_t kDataSectorBytes = 2048;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A UTF-8 text never has more UTF-16 units than bytes, so a buffer of one unit per byte, plus one,
// holds any conversion; the string is built from the returned unit count, not from a terminator.
std::u16string WideFromUtf8(const std::string& text)
{
    std::vector<char16_t> buffer(text.size() + 1);
    const uint32_t units = Utf8ToWide(buffer.data(), uint32_t(buffer.size()), text.data(), uint32_t(text.size()));
    return std::u16string(buffer.data(), units);
}

void CopyText(std::string& target, const std::string& source)
{
    // The record's texts hold at most 1023 bytes each.
    target = source.substr(0, 1023);
}
} // namespace

// A null system falls back to the registry's shared instance. If Start fails, m_libraryStarted
// stays false, the device list stays empty, and the destructor skips CloseDevice and Shutdown.
CDiscBurnImpWin::CDiscBurnImpWin(qm::platform::DiscRecorderSystem* system)
    : m_system(system != nullptr ? system : &qm::platform::DiscRecorderRegistry::Instance())
{
    if (m_system->Start())
    {
        m_libraryStarted = true;
        ScanDevices();
    }
}

CDiscBurnImpWin::~CDiscBurnImpWin()
{
    // The drive is closed only once no job uses it any more.
    StopWorker();
    // CloseDevice returns without closing while IsBusy is true, so it only takes effect because
    // StopWorker above has already joined the job.
    if (m_libraryStarted)
    {
        CloseDevice();
        m_system->Shutdown();
    }
}

void CDiscBurnImpWin::StopWorker()
{
    // The cancel flag is set before joining, so a running erase or write stops at its next check
    // instead of running to the end.
    m_cancel.store(true);
    StopAndJoin();
}

void CDiscBurnImpWin::ScanDevices()
{
    // The list is cleared before the library check, so a rescan without a started library leaves
    // an empty list rather than stale drives.
    m_devices.clear();
    if (!m_libraryStarted)
        return;
    for (const auto& info : m_system->ScanRecorders())
    {
        DiscBurnDeviceRecord record;
        record.drive = info.name;
        CopyText(record.vendor, info.vendor);
        CopyText(record.product, info.product);
        CopyText(record.revision, info.revision);
        static_assert(int(DiscBurnDeviceRecord::kMediaFlagCount) ==
                      int(qm::platform::DiscRecorderInfo::kMediaFlagCount));
        for (int i = 0; i < DiscBurnDeviceRecord::kMediaFlagCount; ++i)
            record.mediaFlags[i] = info.mediaFlags[i] != 0 ? 1 : 0;
        m_devices.push_back(std::move(record));
    }
}

void CDiscBurnImpWin::RescanDevices()
{
    ScanDevices();
}

DiscResult CDiscBurnImpWin::SelectDevice(int index)
{
    if (IsBusy())
        return DiscResult::Failed;
    // The same index names another drive after a rescan that changed the list.
    const bool selected = index >= 0 && index == m_selected && m_recorder != nullptr &&
                          size_t(index) < m_devices.size() && m_recorder->GetName() == m_devices[size_t(index)].drive;
    if (!selected)
    {
        // CloseDevice also resets m_selected and m_drivePath, so every failed selection below
        // leaves no drive selected.
        CloseDevice();
        if (index < 0 || size_t(index) >= m_devices.size())
            return DiscResult::Failed;
        m_recorder = m_system->OpenRecorder(m_devices[size_t(index)].drive);
        // Opening the drive also sets its write speed to the maximum; if that fails, the recorder
        // is closed again and selection fails.
        if (m_recorder == nullptr || SetWriteSpeed(qm::platform::DiscRecorder::kMaxSpeed) != DiscResult::Ok)
        {
            CloseDevice();
            return DiscResult::Failed;
        }
    }
    // A drive without a disc is still selected; its disc data stay empty
    // until a disc is inserted and refreshed again.
    (void)RefreshDiscInfo();
    m_selected = index;
    m_drivePath = WideFromUtf8(m_devices[size_t(index)].drive);
    return DiscResult::Ok;
}

void CDiscBurnImpWin::CloseDevice()
{
    // A running job keeps its drive; the destructor stops the job first.
    if (IsBusy())
        return;
    m_recorder.reset();
    m_discType = -1;
    m_erasable = false;
    m_blank = false;
    m_speeds.clear();
    m_selected = -1;
    m_drivePath.clear();
}

DiscResult CDiscBurnImpWin::RefreshDiscInfo()
{
    if (IsBusy())
        return DiscResult::Failed;
    // The disc fields are cleared before any check, so every failure path leaves an empty disc
    // type, no speeds and false flags.
    m_discType = -1;
    m_erasable = false;
    m_blank = false;
    m_speeds.clear();
    if (m_recorder == nullptr)
        return DiscResult::Failed;

    qm::platform::RecorderDiscInfo info;
    if (!m_recorder->ReadDiscInfo(info) || info.media == qm::platform::DiscMedia::None)
        return DiscResult::Failed;
    m_erasable = info.erasable;
    m_discType = static_cast<DiscTypeCode>(info.media);
    m_blank = info.blank;

    const uint32_t* table = nullptr;
    size_t count = 0;
    if (m_discType >= 1 && m_discType <= 3)
    {
        table = kCdSpeeds;
        count = std::size(kCdSpeeds);
    }
    else if (m_discType >= 4 && m_discType <= 14)
    {
        table = kDvdSpeeds;
        count = std::size(kDvdSpeeds);
    }
    const uint32_t maxSpeed = table != nullptr ? m_recorder->GetMaxWriteSpeed() : 0;
    if (maxSpeed != 0)
    {
        // Both tables ascend, so the loop stops at the first entry above the drive's maximum.
        // Example: a CD with maximum 7040 tries the first 15 CD entries, 176 to 7040. After
        // setting each entry, it records the speed the drive reports using; a drive that rounds
        // two entries to one speed contributes it once.
        for (size_t i = 0; i < count && table[i] <= maxSpeed; ++i)
        {
            if (SetWriteSpeed(table[i]) != DiscResult::Ok)
                continue;
            const uint32_t current = m_recorder->GetCurrentWriteSpeed();
            if (current != 0 && std::find(m_speeds.begin(), m_speeds.end(), current) == m_speeds.end())
                m_speeds.push_back(current);
        }
        std::sort(m_speeds.begin(), m_speeds.end());
    }
    return DiscResult::Ok;
}

uint64_t CDiscBurnImpWin::GetDiscFreeSpace(int kind)
{
    qm::platform::RecorderDiscInfo info;
    if (m_recorder == nullptr || IsBusy() || !m_recorder->ReadDiscInfo(info))
        return 0;
    // Example: 1000 free sectors give 2,352,000 bytes for kind 1 and 2,048,000 bytes for any other
    // kind.
    return info.freeSectors * (kind == 1 ? kAudioSectorBytes : kDataSectorBytes);
}

uint64_t CDiscBurnImpWin::GetDiscUsedSpace(int kind)
{
    qm::platform::RecorderDiscInfo info;
    if (m_recorder == nullptr || IsBusy() || !m_recorder->ReadDiscInfo(info))
        return 0;
    return info.usedSectors * (kind == 1 ? kAudioSectorBytes : kDataSectorBytes);
}

DiscResult CDiscBurnImpWin::SetWriteSpeed(uint32_t kilobytesPerSecond)
{
    if (m_recorder == nullptr || IsBusy())
        return DiscResult::Failed;
    // Only the write speed is set to the given value; the first argument, the read speed, is
    // always requested at the maximum.
    return m_recorder->SetSpeeds(qm::platform::DiscRecorder::kMaxSpeed, kilobytesPerSecond) ? DiscResult::Ok
                                                                                            : DiscResult::Failed;
}

// The base writer has no write job, so a burn never starts here.
DiscResult CDiscBurnImpWin::StartBurn(const CAudioCDBurnJob&)
{
    return DiscResult::Failed;
}

DiscResult CDiscBurnImpWin::StartErase(bool quick)
{
    // RefreshDiscInfo runs first so m_erasable and m_discType describe the disc now in the drive,
    // not one read earlier.
    if (IsBusy() || RefreshDiscInfo() != DiscResult::Ok || !m_erasable)
        return DiscResult::Failed;
    m_recorder->SetSpeeds(qm::platform::DiscRecorder::kMaxSpeed, qm::platform::DiscRecorder::kMaxSpeed);

    // The amount a blanking covers, in KB.
    uint64_t amount = 0;
    const auto wholeDisc = [this] { return (GetDiscFreeSpace(3) + GetDiscUsedSpace(3)) / 1024; };
    switch (m_discType)
    {
    case 3: // CD-RW
        // A quick blank counts a fixed amount in KB; a full blank counts the whole disc (free plus
        // used data bytes, in KB) plus that amount.
        amount = quick ? 40960 : wholeDisc() + 40960;
        break;
    case 6:  // DVD-RAM
    case 7:  // DVD-RW
    case 8:  // DVD+RW
    case 11: // DD CD-RW
        amount = quick ? 716800 : wholeDisc() + 716800;
        break;
    case 16:
    case 17:
        amount = 153600;
        break;
    default:
        break;
    }
    const uint32_t speed = m_recorder->GetCurrentWriteSpeed();
    // Amount in KB divided by KB/s gives seconds, scaled here to milliseconds. Example: a quick
    // CD-RW blank at 4224 KB/s gives 40960 × 1000 / 4224 = 9696 ms. It is capped at the int32
    // maximum; an unknown speed or a type without a case gives 0, and GetEraseProgress then
    // reports 0.
    const uint64_t estimate = speed != 0 ? amount * 1000 / speed : 0;
    m_eraseEstimateMs.store(int32_t(std::min<uint64_t>(estimate, uint64_t(std::numeric_limits<int32_t>::max()))));

    m_cancel.store(false);
    // The command is stored before the worker starts because run reads it once on entry; from this
    // store on, IsBusy is true.
    m_command.store(quick ? kCommandQuickBlank : kCommandFullBlank);
    m_eraseStartMs.store(NowMs());
    if (!StartWorker())
    {
        // Resetting the command makes the writer idle again when no worker exists to do it at the
        // end of run.
        m_command.store(kCommandWrite);
        return DiscResult::Failed;
    }
    return DiscResult::Ok;
}

bool CDiscBurnImpWin::StartWorker()
{
    // A worker at the priority it inherited still writes the disc; only one
    // that could not be made is a failure.
    (void)Start(kWorkerPriority);
    return m_thread.joinable();
}

bool CDiscBurnImpWin::IsBusy() const
{
    // A pending blank command makes the writer busy; run stores kCommandWrite as its last step.
    return m_command.load() != kCommandWrite;
}

void CDiscBurnImpWin::Cancel()
{
    m_cancel.store(true);
}

void CDiscBurnImpWin::Eject()
{
    if (IsBusy())
        return;
    // The disc data describe the ejected disc, so they are cleared; the drive stays selected.
    m_discType = -1;
    m_erasable = false;
    m_blank = false;
    m_speeds.clear();
    if (m_recorder != nullptr)
        m_recorder->Eject();
}

float CDiscBurnImpWin::GetEraseProgress() const
{
    const int32_t estimate = m_eraseEstimateMs.load();
    if (estimate <= 0)
        return 0.0f;
    const double elapsed = double(NowMs() - m_eraseStartMs.load());
    // Progress is elapsed time over the estimate, clamped to 0..100. Example: 4848 ms into a 9696
    // ms estimate gives 50; once the estimate has passed, it stays at 100 until the job ends.
    return float(std::clamp(elapsed * 100.0 / double(estimate), 0.0, 100.0));
}

void CDiscBurnImpWin::OnWriteProgress(uint64_t totalBytes, uint64_t writtenBytes)
{
    // Forwards the recorder's byte counts (total first, then written) to the derived writer as a
    // write progress.
    OnProgress(kProgressWrite, totalBytes, writtenBytes);
}

void CDiscBurnImpWin::run()
{
    // The command is read once, so the job runs as set up even though m_command changes only at
    // the end.
    const uint32_t command = m_command.load();
    qm::platform::RecorderResult result = qm::platform::RecorderResult::Ok;
    if (command == kCommandQuickBlank || command == kCommandFullBlank)
        result = m_recorder != nullptr ? m_recorder->Blank(command == kCommandQuickBlank, m_cancel)
                                       : qm::platform::RecorderResult::Failed;
    else
        result = WriteDisc();
    // The result is in place before the writer reports itself idle, so a
    // caller that sees it idle reads this job's result. GetLastResult answers
    // the result's number (0 after a success), as the sessions read it.
    m_lastResult.store(static_cast<uint32_t>(result));
    // OnJobEnded lets a derived writer reset its own busy state before m_command makes the base
    // idle.
    OnJobEnded();
    m_command.store(kCommandWrite);
}
