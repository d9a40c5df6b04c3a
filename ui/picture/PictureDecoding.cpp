#include "ui/picture/PictureDecoding.h"

#include "app/core/WideText.h"
#include "engine/audiofile/tags/CImageFileRead.h"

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

DecodedPicture decodePictureOfFile(const juce::String& path, const qm::platform::PictureDecodeStop& stop)
{
    DecodedPicture result;
    if (path.isEmpty())
        return result;
    std::function<void(const juce::String&)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        hook(path);
    const std::u16string wide = toEngineText(path);
    const std::unique_ptr<CImageFileReadBase> reader(CreateImageFileRead(wide.c_str()));
    if (reader == nullptr || reader->Load() == 0 || reader->GetData() == nullptr)
        return result;
    if (stop && stop())
    {
        result.result = qm::platform::PictureDecodeResult::Stopped;
        return result;
    }
    qm::platform::DecodedPictureImage decoded;
    result.result = qm::platform::decodePicture(reader->GetData(), reader->GetLoadedSize(), decoded, stop);
    result.format = decoded.format;
    result.width = decoded.declaredWidth;
    result.height = decoded.declaredHeight;
    result.dataSize = static_cast<std::int64_t>(reader->GetLoadedSize());
    if (result.result == qm::platform::PictureDecodeResult::Decoded)
        result.image = decoded.image;
    return result;
}
} // namespace Tavrel
