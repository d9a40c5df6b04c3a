#include "ui/main/CTVMainWindow.h"

#include "app/commands/ActionManager.h"
#include "app/commands/ActionManagerCommand.h"
#include "app/commands/CommandManager.h"
#include "app/commands/SongListActions.h"
#include "app/core/CBJXResource.h"
#include "app/core/CTVPreferences.h"
#include "app/host/CTVHost.h"
#include "app/songlist/SongListFlows.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"
#include "ui/main/MainComponent.h"
#include "ui/menus/MenuBarManager.h"
#include "ui/windows/DialogStacking.h"

#include "platform/x11/DesktopWindowRoles.h"
#include "platform/x11/WindowName.h"
#include "platform/x11/WindowSizeHints.h"

namespace
{
constexpr const char* kWidthValue = "MainWindowWidth";
constexpr const char* kHeightValue = "MainWindowHeight";
} // namespace

juce::String CTVMainWindow::captionFor(const juce::File& file, bool modified)
{
    const juce::String name = file.getFullPathName().isEmpty() ? juce::String(kUntitled) : file.getFileName();
    return name + (modified ? "*" : "") + " - " + kProductName;
}

juce::Rectangle<int> CTVMainWindow::placeOnArea(juce::Rectangle<int> area, int width, int height, int captionHeight)
{
    // Halves are truncated towards zero, as the window has always been
    // placed (the framework's own centring rounds differently).
    const int left = area.getX() + (area.getWidth() - width) / 2;
    const int top = area.getY() + (area.getHeight() - captionHeight - height) / 2;
    return {left, top, width, height};
}

juce::Rectangle<int> CTVMainWindow::fitFrameInArea(juce::Rectangle<int> area, juce::Rectangle<int> client,
                                                   juce::BorderSize<int> frame, int minHeight)
{
    const int height =
        juce::jmax(minHeight, juce::jmin(client.getHeight(), area.getHeight() - frame.getTopAndBottom()));
    juce::Rectangle<int> framed = frame.addedTo(client.withHeight(height));
    // The bottom edge first, then the top: when the window cannot fit, its
    // caption stays on screen.
    if (framed.getRight() > area.getRight())
        framed.setX(area.getRight() - framed.getWidth());
    if (framed.getX() < area.getX())
        framed.setX(area.getX());
    if (framed.getBottom() > area.getBottom())
        framed.setY(area.getBottom() - framed.getHeight());
    if (framed.getY() < area.getY())
        framed.setY(area.getY());
    return frame.subtractedFrom(framed);
}

juce::Rectangle<int> CTVMainWindow::usableArea()
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    juce::Rectangle<int> area = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1280, 1024);
    // The framework leaves the desktop's panels out of account here.
    if (const auto work = qm::platform::readWorkArea())
    {
        const double scale = display != nullptr && display->scale > 0.0 ? display->scale : 1.0;
        const juce::Rectangle<int> workArea =
            juce::Rectangle<double>(work->x, work->y, work->width, work->height)
                .transformedBy(juce::AffineTransform::scale(static_cast<float>(1.0 / scale)))
                .toNearestInt();
        const juce::Rectangle<int> inside = area.getIntersection(workArea);
        if (!inside.isEmpty())
            area = inside;
    }
    return area;
}

CTVMainWindow::CTVMainWindow(CTVHost& host)
    : juce::DocumentWindow(captionFor({}, false), juce::Colour(kBackgroundColour), juce::DocumentWindow::allButtons,
                           false),
      m_host(host)
{
    setResizable(true, false);
    setUsingNativeTitleBar(true);
    m_restoreWatch.check = [this] { checkRestore(); };
    if (CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        juce::LookAndFeel::setDefaultLookAndFeel(look);

    m_commands = Tavrel::CommandManager::GetInstance();
    m_actions = std::make_unique<Tavrel::ActionManager>(this);
    auto main = std::make_unique<Tavrel::MainComponent>(host);
    m_main = main.get();
    m_main->setSize(Tavrel::MainComponent::kWidth, Tavrel::MainComponent::kHeight);
    m_actions->addActionBlocker(m_main);

    if (m_commands != nullptr)
    {
        m_commands->registerAllCommandsForTarget(m_actions.get());
        m_commands->registerAllCommandsForTarget(this);
        m_commands->registerAllCommandsForTarget(m_main);
        if (auto* app = juce::JUCEApplication::getInstance())
            m_commands->registerAllCommandsForTarget(app);
        m_commands->setFirstCommandTarget(m_main);
        addKeyListener(m_commands->getKeyMappings());
    }

    m_menus = std::make_unique<Tavrel::MenuBarManager>(this);
    setMenuBar(m_menus.get(), CTVLookAndFeel::kMenuBarHeight);
    setContentOwned(main.release(), true);

    // The width is that of the fixed content; the height may grow up to the
    // work area's.
    const juce::Rectangle<int> area = usableArea();
    m_clientWidth = getWidth();
    m_clientMinHeight = getHeight();
    const int width = m_clientWidth;
    const int minHeight = m_clientMinHeight;
    applySizeLimits();
    // The frame is not known yet (the window is not on the desktop): it is
    // counted once the window manager tells it.
    const int maxHeight = juce::jmax(minHeight, area.getHeight());

    // A saved width is not used: the content's width is fixed. A saved
    // height of 0 or less is ignored, any other is held within the limits.
    int height = minHeight;
    if (CTVPreferences* preferences = CTVPreferences::GetInstance(); preferences != nullptr && preferences->IsOpen())
    {
        const int saved = preferences->GetInt(kHeightValue, 0);
        if (saved > 0)
            height = juce::jlimit(minHeight, maxHeight, saved);
    }
    CTVPreferences::Release();
    const juce::Rectangle<int> placed = placeOnArea(area, width, height, 0);
    setBounds(placed);
    noteOwnPlace();
    // Made a desktop window only now, unshown: a desktop window made with the
    // window (the framework's default) is shown at once by the switch to the
    // native title bar, at the corner and the framework's first size, and a
    // window manager may keep that place or take a minimise meanwhile.
    addToDesktop();
    publishNameAndIcon();
    // Also when the place above was the window's already (no move to come
    // back here): the window manager reads the hints when it maps the window.
    keepSizeHints();
    // The window manager tells the frame once it has the window.
    watchFrame();

    Tavrel::DialogStacking::setMainWindow(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    m_host.AddListener(this);
    setVisible(true);
    // The first drawing now, before any event is handled: when the framework
    // first draws a window it sends the window's place to the server again,
    // as a move. Drawn later, that place could be one the window manager
    // reported meanwhile (its first framing), sent after the program's own
    // move once the frame is known; a window manager slow to answer makes
    // both moves in that order and the window lands back at the first
    // framing. Drawn here, the move carries the place just given.
    if (juce::ComponentPeer* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
    toFront(true);
    if (m_commands != nullptr)
        m_commands->commandStatusChanged();
}

CTVMainWindow::~CTVMainWindow()
{
    m_restoreWatch.stopTimer();
    m_host.RemoveListener(this);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (Tavrel::DialogStacking::getMainWindow() == this)
        Tavrel::DialogStacking::setMainWindow(nullptr);
    if (CTVPreferences* preferences = CTVPreferences::GetInstance(); preferences != nullptr && preferences->IsOpen())
    {
        preferences->SetInt(kWidthValue, getWidth());
        preferences->SetInt(kHeightValue, getHeight());
    }
    CTVPreferences::Release();
    if (m_commands != nullptr)
    {
        m_commands->setFirstCommandTarget(nullptr);
        removeKeyListener(m_commands->getKeyMappings());
    }
    m_actions->removeActionBlocker(m_main);
    clearContentComponent();
    m_main = nullptr;
    setMenuBar(nullptr);
    m_menus.reset();
    if (m_commands != nullptr)
    {
        m_commands->clearCommands();
        Tavrel::CommandManager::Release();
    }
    m_actions.reset();
}

void CTVMainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        m_main->quitSafely();
}

juce::ApplicationCommandTarget* CTVMainWindow::getNextCommandTarget()
{
    return m_actions.get();
}

void CTVMainWindow::transportStateChanged(CTVHost*, int)
{
    // Fast forward and rewind carry the transport's state in their info.
    if (m_commands != nullptr)
        m_actions->registerWindingCommandsAgain(*m_commands);
}

void CTVMainWindow::songListPathChanged(CTVHost* host, const juce::File& path)
{
    setName(captionFor(path, host != nullptr && host->IsModified()));
    publishNameAndIcon();
}

void CTVMainWindow::publishNameAndIcon()
{
    juce::ComponentPeer* peer = getPeer();
    if (peer == nullptr)
        return;
    // Without a connection of its own the title stays in WM_NAME only, which
    // every window manager still reads.
    (void)qm::platform::setDesktopWindowName(reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle()),
                                             getName().toStdString());
    if (CBJXResource* resources = CBJXResource::GetStoredInstance())
        if (const juce::Image icon = resources->LoadImage("AppIcon", "png"); icon.isValid())
            peer->setIcon(icon);
}

bool CTVMainWindow::isInterestedInFileDrag(const juce::StringArray&)
{
    return m_host.GetMode() == CTVHost::kPlayerMode;
}

void CTVMainWindow::filesDropped(const juce::StringArray& files, int, int)
{
    if (m_host.GetMode() != CTVHost::kPlayerMode || files.isEmpty())
        return;
    if (files.size() == 1 && files[0].endsWithIgnoreCase(".qmpl") && m_host.GetTrackCount() == 0 &&
        juce::File::isAbsolutePath(files[0]))
        Tavrel::openSonglistFile(juce::File(files[0]), m_host);
    else if (m_commands != nullptr)
        m_commands->performUndoable(new Tavrel::AddSongActionAtEnd(m_host, files), true,
                                    Tavrel::uiText("Action_AddAudioFiles"));
    toFront(true);
}

void CTVMainWindow::releaseKeysAndWinding()
{
    // The window's state changes while it is being built and taken down.
    if (m_actions == nullptr || m_main == nullptr)
        return;
    m_actions->releaseHeldKeys();
    if (m_actions->isWindingKeyHeld() && m_host.GetMode() == CTVHost::kPlayerMode)
        m_actions->stopWinding();
}

void CTVMainWindow::globalFocusChanged(juce::Component*)
{
    Tavrel::DialogStacking::keepDialogsInFront();
    if (m_actions == nullptr || m_main == nullptr)
        return;
    const bool mouseDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    if (mouseDown || !isActiveWindow())
    {
        if (m_leftWasDown || m_rightWasDown)
            m_actions->releaseHeldKeys();
        if (m_actions->isWindingKeyHeld() && m_host.GetMode() == CTVHost::kPlayerMode)
            m_actions->stopWinding();
    }
    m_leftWasDown = juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::leftKey);
    m_rightWasDown = juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::rightKey);
}

void CTVMainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    releaseKeysAndWinding();
    Tavrel::DialogStacking::keepDialogsInFront();
    // A window manager that takes the window (also one started later) maps
    // it in its frame and gives it the focus.
    watchFrame();
    if (isActiveWindow())
        watchRestore();
}

void CTVMainWindow::minimisationStateChanged(bool isNowMinimised)
{
    juce::DocumentWindow::minimisationStateChanged(isNowMinimised);
    if (!isNowMinimised)
        watchRestore();
}

void CTVMainWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();
    // The framework then brings modal windows forward, and may leave the
    // main window above the dialog: put the dialog back in front.
    Tavrel::DialogStacking::keepDialogsInFront();
    watchFrame();
    // Also when the window is shown again after being minimised.
    watchRestore();
}

void CTVMainWindow::moved()
{
    juce::DocumentWindow::moved();
    applySizeLimits();
    keepRestingPlace();
    keepSizeHints();
    watchFrame();
}

void CTVMainWindow::resized()
{
    juce::DocumentWindow::resized();
    applySizeLimits();
    keepSizeHints();
    watchFrame();
}

void CTVMainWindow::followFrame()
{
    const juce::BorderSize<int> frame = m_limitsFrame;
    const bool placed = m_placedWithFrame;
    applySizeLimits();
    if (m_limitsFrame != frame || m_placedWithFrame != placed)
        keepSizeHints();
    if (m_frameWatchEnding ||
        (!m_placedWithFrame && juce::Time::getMillisecondCounter() - m_frameWatchStart < kFrameWatchMs))
        return;
    // Not from inside the watch's own call.
    m_frameWatchEnding = true;
    juce::MessageManager::callAsync([window = juce::Component::SafePointer<CTVMainWindow>(this)] {
        if (window != nullptr)
            window->endFrameWatchIfDone();
    });
}

void CTVMainWindow::watchFrame()
{
    if (m_placedWithFrame)
        return;
    m_frameWatchStart = juce::Time::getMillisecondCounter();
    if (!m_frameWatch)
        m_frameWatch.emplace(this, [this] { followFrame(); });
}

void CTVMainWindow::endFrameWatchIfDone()
{
    m_frameWatchEnding = false;
    if (m_placedWithFrame || juce::Time::getMillisecondCounter() - m_frameWatchStart >= kFrameWatchMs)
        m_frameWatch.reset();
}

void CTVMainWindow::applySizeLimits()
{
    // Setting the limits moves and resizes the window, which comes back here.
    if (m_clientWidth <= 0 || m_applyingLimits)
        return;
    const juce::ScopedValueSetter<bool> applying(m_applyingLimits, true);
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (auto known = peer->getFrameSizeIfPresent())
            frame = *known;
    // The framework's window has limits of its own from the start: whether
    // ours were set is kept here.
    if (m_limitsSet && frame == m_limitsFrame && (m_placedWithFrame || frame.getTopAndBottom() == 0))
        return;
    m_limitsSet = true;
    m_limitsFrame = frame;
    const juce::Rectangle<int> before = getBounds();
    const juce::Rectangle<int> area = usableArea();
    const int maxHeight = juce::jmax(m_clientMinHeight, area.getHeight() - frame.getTopAndBottom());
    m_clientMaxHeight = maxHeight;
    // The limits include the frame: the framework takes it off again when it
    // tells the window manager, and adds it when it checks a new size.
    setResizeLimits(m_clientWidth + frame.getLeftAndRight(), m_clientMinHeight + frame.getTopAndBottom(),
                    m_clientWidth + frame.getLeftAndRight(), maxHeight + frame.getTopAndBottom());
    if (!m_placedWithFrame && frame.getTopAndBottom() > 0 && isOnDesktop())
    {
        // Placed again once, when the window manager has told the frame (a
        // later move is the user's). The place comes from the area, not from
        // where the window is now: the window manager put the frame, not the
        // client, where the window was first placed, and a window minimised
        // as soon as it appeared may be read at a step of the window
        // manager's minimise drawing.
        m_placedWithFrame = true;
        const juce::Rectangle<int> placed =
            fitFrameInArea(area, placeOnArea(area, getWidth(), getHeight(), frame.getTop()), frame, m_clientMinHeight);
        // The window's place from now on, before the move: the move reads the
        // window's place on the server, which is still the window manager's
        // first framing and may have been noted as the window's before its
        // frame was known; the window is not taken to be at its place there.
        m_restingPlace = placed;
        if (placed != getBounds())
            setBounds(placed);
        noteOwnPlace();
        // The window manager may not take this place (it may come while the
        // window is being minimised, or be taken for a mistake): checked
        // once the window is shown.
        watchRestore();
        return;
    }
    if (getBounds() != before)
        noteOwnPlace();
}

void CTVMainWindow::keepRestingPlace()
{
    juce::ComponentPeer* peer = getPeer();
    if (m_keepingPlace || peer == nullptr || !isOnDesktop())
        return;
    const auto read =
        qm::platform::clientInFrameOf(reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle()));
    if (!read || !read->frameShowsClient)
    {
        // A step of the window manager's drawing, or a place of a window not
        // shown (being shown again, or placed by the program, which notes
        // its own places), not a place the window rests at.
        m_placeInDoubt = true;
        return;
    }
    const juce::Point<int> now =
        juce::Desktop::getInstance().getDisplays().physicalToLogical(juce::Point<int>(read->x, read->y));
    if (!placeIsOwn(now))
    {
        // Not yet seen where the program placed it: where the window manager
        // first framed it, or that place read back by the framework and sent
        // again. Left to the restore watch (with the tries it has left), which
        // puts the window back.
        watchRestore(false);
        return;
    }
    if (atFrameOfRestingPlace(now) && m_restoreWatch.isTimerRunning())
    {
        // Left to the restore watch, which puts the window back if it stays
        // there; not taken as a place the user chose.
        return;
    }
    if (now != getPosition())
    {
        // A move on its way to the window manager, or a place already
        // outdated (a drag goes on meanwhile). While the window still rests
        // where it was, the framework holds a place that is not the
        // window's, such as a drawing step read just before the drawing
        // ended.
        if (now == m_restingPlace.getPosition())
            m_placeInDoubt = true;
        return;
    }
    if (m_placeInDoubt && !m_restingPlace.isEmpty() && now != m_restingPlace.getPosition())
    {
        // Settled elsewhere after such a place was read: the window manager
        // took a place sent back by the framework (it does so when it draws
        // the window for the first time, or again after leaving it undrawn
        // for a few seconds) as the window's new place. A user cannot move
        // the window while the window manager draws it so.
        putBackToRest();
    }
    noteOwnPlace();
}

bool CTVMainWindow::atFrameOfRestingPlace(juce::Point<int> now) const
{
    const juce::ComponentPeer* peer = getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
    if (m_restingPlace.isEmpty() || !frame || (frame->getLeft() == 0 && frame->getTop() == 0))
        return false;
    return now == m_restingPlace.getPosition() - juce::Point<int>(frame->getLeft(), frame->getTop());
}

bool CTVMainWindow::placeIsOwn(juce::Point<int> now)
{
    if (!m_placedWithFrame || m_placeTaken)
        return true;
    // A drag the framework has followed is the user's, wherever it goes.
    if (now == m_restingPlace.getPosition() ||
        (now == getPosition() && juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown()))
        m_placeTaken = true;
    return m_placeTaken;
}

void CTVMainWindow::watchRestore(bool freshTries)
{
    if (!m_placedWithFrame || m_restingPlace.isEmpty())
        return;
    if (!freshTries && (m_restoreWatch.isTimerRunning() || m_restoreTries >= kRestoreTries))
        return;
    m_restoreWatchStart = juce::Time::getMillisecondCounter();
    m_restoreShownAt = 0;
    m_restoreDriftSeen = false;
    if (freshTries)
        m_restoreTries = 0;
    if (!m_restoreWatch.isTimerRunning())
        m_restoreWatch.startTimer(100);
}

void CTVMainWindow::checkRestore()
{
    juce::ComponentPeer* peer = getPeer();
    const juce::uint32 time = juce::Time::getMillisecondCounter();
    if (peer == nullptr || !isOnDesktop() || m_restoreTries >= kRestoreTries ||
        time - m_restoreWatchStart >= kRestoreWatchLongestMs ||
        (m_restoreShownAt != 0 && time - m_restoreShownAt >= kRestoreWatchMs))
    {
        m_restoreWatch.stopTimer();
        return;
    }
    const auto window = reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle());
    const auto read = qm::platform::clientInFrameOf(window);
    if (!read || !read->frameShowsClient)
        return;
    if (m_restoreShownAt == 0)
        m_restoreShownAt = time;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Point<int> now = displays.physicalToLogical(juce::Point<int>(read->x, read->y));
    const bool own = placeIsOwn(now);
    // At rest where it belongs, or being dragged: a place held with the
    // mouse button down is the user's.
    if (now == m_restingPlace.getPosition() || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    {
        m_restoreDriftSeen = false;
        return;
    }
    // A place the framework has been told of and taken, with no drawing step
    // read since, is the window's (a move the user made with the keys), but
    // for the frame's place, where only a place sent back by mistake leaves
    // the client, and but for any place before the window has been seen
    // where the program placed it.
    if (own && now == getPosition() && !m_placeInDoubt && !atFrameOfRestingPlace(now))
    {
        noteOwnPlace();
        m_restoreDriftSeen = false;
        return;
    }
    // Put back once read there twice in a row, a watch step apart: a window
    // the window manager is still moving is let be.
    if (!m_restoreDriftSeen)
    {
        m_restoreDriftSeen = true;
        return;
    }
    m_restoreDriftSeen = false;
    ++m_restoreTries;
    putBackToRest();
}

void CTVMainWindow::putBackToRest()
{
    juce::ComponentPeer* peer = getPeer();
    if (peer == nullptr || m_restingPlace.isEmpty())
        return;
    const juce::ScopedValueSetter<bool> keeping(m_keepingPlace, true);
    // The framework's idea of the place, and a move as the framework sends
    // one: the window manager is asked for the frame's place.
    setBounds(m_restingPlace.withSize(getWidth(), getHeight()));
    // Openbox ignores a move by exactly the frame's size (it takes it for a
    // program asking for its client's own place by mistake), which is just
    // the move back from a window left where its frame belongs: asked once
    // more, naming the client's place.
    const juce::Point<int> client =
        juce::Desktop::getInstance().getDisplays().logicalToPhysical(m_restingPlace.getPosition());
    (void)qm::platform::requestClientAt(reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle()), client.x,
                                        client.y);
}

void CTVMainWindow::noteOwnPlace()
{
    m_placeInDoubt = false;
    m_restingPlace = getBounds();
}

void CTVMainWindow::keepSizeHints()
{
    // Called after the framework's own write of the hints: a move or resize
    // reaches moved() and resized() once the framework has written it.
    auto* peer = getPeer();
    if (m_clientWidth <= 0 || m_clientMaxHeight <= 0 || peer == nullptr)
        return;
    // In the display's pixels, as the framework writes them.
    const juce::Rectangle<int> place = juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer->getBounds());
    const double scale = peer->getPlatformScaleFactor();
    const auto physical = [scale](int size) { return juce::roundToInt(size * scale); };
    const qm::platform::ClientSizeHints hints{place.getX(),
                                              place.getY(),
                                              place.getWidth(),
                                              place.getHeight(),
                                              physical(m_clientWidth),
                                              physical(m_clientMinHeight),
                                              physical(m_clientWidth),
                                              physical(m_clientMaxHeight)};
    // False only without the framework's display, where no window manager
    // reads the hints either.
    (void)qm::platform::keepSizeLimits(reinterpret_cast<qm::platform::NativeWindow>(peer->getNativeHandle()), hints);
}
