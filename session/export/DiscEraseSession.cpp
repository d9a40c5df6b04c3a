/*
 * Erases a rewritable disc in the burner's drive and reports how far the erase has got. start
 * first runs checkDisc under the burner's lock, which refuses a missing disc, one that cannot be
 * erased, or one that holds files the song list reads. It then sets the write speed and starts the
 * erase. A 100 ms timer reports the erase progress while the drive is busy and ends the session
 * once it is not. hasSucceeded then reads the drive layer's last result.
 */
#include "session/export/DiscEraseSession.h"

#include <mutex>

#include "app/core/CBJXResource.h"
#include "app/core/WideText.h"
#include "app/host/CTVHost.h"
#include "app/songlist/TrackInfo.h"
#include "disc/CAudioDiscBurnBase.h"
#include "engine/audiofile/song/CPlaylistSong.h"
#include "session/export/DiscLocation.h"

namespace Tavrel
{
namespace
{
constexpr int kTickMs = 100;
using BurnerLock = std::lock_guard<std::recursive_mutex>;
} // namespace

DiscEraseSession::DiscEraseSession(CAudioDiscBurnBase* burner, const DiscBurnParameter& disc)
    : m_burner(burner),
      m_disc(disc)
{
}

DiscEraseSession::~DiscEraseSession()
{
    stopTimer();
}

// `texts` is only cleared here. `songs` receives the song rows whose source files lie on the disc;
// a null result means the disc may be erased.
const char* DiscEraseSession::checkDisc(juce::SparseSet<int>& songs, juce::StringArray& texts)
{
    songs.clear();
    texts.clear();
    if (m_burner == nullptr)
        return "DiscBurn_DiscNotFound";
    juce::String drivePath;
    {
        const BurnerLock guard(m_burner->GetLock().m_section);
        CDiscBurnImp* imp = m_burner->GetBurnImp();
        if (imp == nullptr)
            return "DiscBurn_DiscNotFound";
        // A refresh that fails leaves the disc type unknown (negative), which is answered below.
        (void)imp->RefreshDiscInfo();
        const DiscTypeCode type = imp->GetDiscType();
        // Both values are answered as "no disc", the same as a missing drive layer.
        if (type == -1 || type == -2)
            return "DiscBurn_DiscNotFound";
        if (!imp->IsDiscErasable())
            return "DiscErase_NotErasableDisc";
        drivePath = toJuceString(imp->GetDrivePath());
    }
    // The drive path gives the disc's location. An empty location skips the scan of the song list,
    // so the disc then counts as unused.
    const DiscLocation disc(drivePath);
    if (CTVHost* host = CTVHost::GetStoredInstance(); host != nullptr && !disc.isEmpty())
    {
        for (int row = 0; row < host->GetTrackCount(); ++row)
        {
            std::vector<CPlaylistFile*> files;
            host->GetTrack(row)->getSourceFiles(files);
            // A row with several files on the disc is added once, because its ranges merge in the
            // set.
            for (const CPlaylistFile* f : files)
                if (disc.holds(toJuceString(f->GetPath())))
                    songs.addRange({row, row + 1});
        }
    }
    // Any song row that reads from the disc refuses the erase, and the rows go with the error.
    return songs.isEmpty() ? nullptr : "DiscErase_DiscRefferedBySongs";
}

bool DiscEraseSession::start()
{
    juce::SparseSet<int> songs;
    juce::StringArray texts;
    if (const char* key = checkDisc(songs, texts))
    {
        notifyError(key, songs, texts);
        return false;
    }
    notifyStarted();
    // A speed of 0 asks for the burner's maximum; any other value is passed on as it is.
    const int speed = m_disc.getWriteSpeed();
    m_burner->SetRequestedWriteSpeed(speed == 0 ? CAudioDiscBurnBase::kMaximumWriteSpeed
                                                : static_cast<uint32_t>(speed));
    {
        const BurnerLock guard(m_burner->GetLock().m_section);
        CDiscBurnImp* imp = m_burner->GetBurnImp();
        // A refused speed or erase starts nothing: the first tick ends the
        // session, and it has not succeeded.
        m_started = imp != nullptr && m_burner->ApplyWriteSpeed() == DiscResult::Ok &&
                    imp->StartErase(m_disc.getEraseMode() == 0) == DiscResult::Ok;
    }
    startTimer(kTickMs);
    // True even when the erase did not start; the timer then ends the session on its first tick.
    return true;
}

// Runs on the message thread every 100 ms. The drive is polled without the burner's lock.
void DiscEraseSession::timerCallback()
{
    CDiscBurnImp* imp = m_burner != nullptr ? m_burner->GetBurnImp() : nullptr;
    if (m_started && imp != nullptr && imp->IsBusy())
    {
        notifyProgress(imp->GetEraseProgress(), "DiscErase_Erase", {});
        return;
    }
    // The timer is stopped before the finish is told, so no second tick can report again. The
    // finish is never marked as aborted; success is decided by hasSucceeded.
    stopTimer();
    notifyFinished(false);
}

bool DiscEraseSession::hasSucceeded()
{
    const CDiscBurnImp* imp = m_burner != nullptr ? m_burner->GetBurnImp() : nullptr;
    // Success needs both a started erase and an Ok last result from the drive layer.
    return m_started && imp != nullptr && imp->GetLastResult() == qm::platform::RecorderResult::Ok;
}

juce::String DiscEraseSession::getFailureText()
{
    return CBJXResource::GetString("DiscErase_Failed");
}
} // namespace Tavrel
