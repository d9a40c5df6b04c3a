/*
 * Reads a path's picture bytes through the picture-reader factory, hands them to the platform
 * decoder, and then returns the memory both used to the system. decodePictureOfFile wraps
 * readAndDecode, so that memory step runs after every return, the early ones included.
 * pictureBoxFor turns a component's logical size into display pixels for the decoder's box. A test
 * hook, swapped under its own mutex, sees each path before a reader is made.
 */
#include "ui/picture/PictureDecoding.h"

#include "app/core/WideText.h"
#include "engine/audiofile/tags/CImageFileRead.h"
#include "platform/memory/FreeMemory.h"

#include <cmath>

#include <memory>
#include <mutex>

namespace Tavrel
{
namespace
{
std::mutex g_hookLock;
std::function<void(const juce::String&)> g_hook;
} // namespace

void setPictureReaderHookForTests(std::function<void(const juce::String&)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

namespace
{
DecodedPicture readAndDecode(const juce::String& path, const qm::platform::PictureDecodeStop& stop,
                             qm::platform::PictureBox box)
{
    DecodedPicture result;
    if (path.isEmpty())
        return result;
    // The hook is copied under the lock and called outside it, so a slow hook does not hold the
    // lock, and another thread may replace it meanwhile.
    std::function<void(const juce::String&)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        hook(path);
    const std::u16string wide = toEngineText(path);
    const std::unique_ptr<CImageFileReadBase> reader(CreateImageFileRead(wide.c_str()));
    // An unreadable path, a failed load or missing data leaves every field at its default:
    // NotAPicture, with no image.
    if (reader == nullptr || reader->Load() == 0 || reader->GetData() == nullptr)
        return result;
    if (stop && stop())
    {
        result.result = qm::platform::PictureDecodeResult::Stopped;
        return result;
    }
    qm::platform::DecodedPictureImage decoded;
    result.result = qm::platform::decodePicture(reader->GetData(), reader->GetLoadedSize(), decoded, stop, box);
    // Format, declared size and byte count are filled whatever the decoder returned; the image is
    // kept only when it decoded.
    result.format = decoded.format;
    result.width = decoded.declaredWidth;
    result.height = decoded.declaredHeight;
    result.dataSize = static_cast<std::int64_t>(reader->GetLoadedSize());
    if (result.result == qm::platform::PictureDecodeResult::Decoded)
        result.image = decoded.image;
    return result;
}
} // namespace

DecodedPicture decodePictureOfFile(const juce::String& path, const qm::platform::PictureDecodeStop& stop,
                                   qm::platform::PictureBox box)
{
    DecodedPicture result = readAndDecode(path, stop, box);
    // The picture's bytes and the decoder's working memory (tens of MB for
    // a large picture) are freed by now; the allocator would keep their pages.
    qm::platform::giveFreeMemoryBack();
    return result;
}

qm::platform::PictureBox pictureBoxFor(const juce::Component& component, int width, int height)
{
    // Logical pixels to the display's: the components' transforms and the
    // desktop's scale, then the display's own (a high-density screen).
    double scale = juce::Component::getApproximateScaleFactorForComponent(&component) *
                   juce::Desktop::getInstance().getGlobalScaleFactor();
    if (const juce::ComponentPeer* peer = component.getPeer())
        scale *= peer->getPlatformScaleFactor();
    else if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale *= display->scale;
    // A zero, negative or NaN scale, or an empty size, gives an empty box. For example, width 300
    // at scale 1.5 gives ceil(450 - 0.01) = 450; the 0.01 keeps a product a hair above 450 from
    // rounding up to 451.
    if (!(scale > 0.0) || width <= 0 || height <= 0)
        return {};
    return {static_cast<int>(std::ceil(width * scale - 0.01)), static_cast<int>(std::ceil(height * scale - 0.01))};
}
} // namespace Tavrel
