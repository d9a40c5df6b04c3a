/*
 * Writes test pictures under the build folder and reads what the X server shows. snapshot renders
 * a component into an image and saves it as PNG at the path artifactFile gives; captureScreen and
 * screenPixel run ffmpeg's x11grab through runCommand, each calling HaveFfmpeg first so that a
 * missing ffmpeg gives one clear failure. Every file name ends with a language tag from the locale
 * variables, so runs in each language keep separate files.
 */
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempFolder.h"

namespace qm::test::screenshots
{
namespace
{
std::string Language()
{
    // The first variable that is set and non-empty decides, in this order: with LC_ALL unset and
    // LANG "ja_JP.UTF-8" the tag is "ja", while a value such as "C.UTF-8" gives "en".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != 0)
            return std::string(value).rfind("ja", 0) == 0 ? "ja" : "en";
    }
    return "en";
}
} // namespace

juce::File artifactFile(const std::string& suite, const std::string& name)
{
    // The folder is made on every call, so it exists before any write.
    const juce::File folder = juce::File(juce::String(QM_BUILD_DIR)).getChildFile("test-artifacts").getChildFile(suite);
    folder.createDirectory();
    return folder.getChildFile(name + "-" + Language() + ".png");
}

juce::Image snapshot(juce::Component& component, const std::string& suite, const std::string& name)
{
    const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    const juce::File file = artifactFile(suite, name);
    // FileOutputStream appends to an existing file, so the old picture is removed first or the new
    // bytes would follow it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return {};
    }
    return image;
}

namespace
{
bool HaveFfmpeg()
{
    if (runCommand("command -v ffmpeg >/dev/null 2>&1") == 0)
        return true;
    ADD_FAILURE() << "ffmpeg is not installed (Debian package ffmpeg): the screen cannot be captured";
    return false;
}

std::string Display()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : ":0";
}
} // namespace

juce::File captureScreen(const std::string& suite, const std::string& name)
{
    // The "-screen" suffix keeps a capture apart from a snapshot of the same name; the old file is
    // removed so that a failed capture leaves no file behind.
    const juce::File file = artifactFile(suite, name + "-screen");
    file.deleteFile();
    if (!HaveFfmpeg())
        return file;
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i " +
                                shellQuote(Display()) + " -frames:v 1 " +
                                shellQuote(file.getFullPathName().toStdString());
    EXPECT_EQ(runCommand(command), 0) << command;
    return file;
}

std::optional<juce::Colour> screenPixel(juce::Point<int> point)
{
    if (!HaveFfmpeg())
        return std::nullopt;
    TempFolder folder;
    const juce::File file(juce::String(folder.file("pixel.rgb").string()));
    // A DISPLAY suffix "+x,y" offsets the grab, and a 1x1 grab in rgb24 rawvideo writes exactly
    // three bytes (red, green, blue); any other size is a failed read.
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size 1x1 -i " +
                                shellQuote(Display() + "+" + std::to_string(point.x) + "," + std::to_string(point.y)) +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                shellQuote(file.getFullPathName().toStdString());
    juce::MemoryBlock bytes;
    if (runCommand(command) != 0 || !file.loadFileAsData(bytes) || bytes.getSize() != 3)
    {
        ADD_FAILURE() << "cannot read the screen's pixel: " << command;
        return std::nullopt;
    }
    const auto* rgb = static_cast<const juce::uint8*>(bytes.getData());
    return juce::Colour(rgb[0], rgb[1], rgb[2]);
}
} // namespace qm::test::screenshots
