/*
 * Previews pictures in a file chooser. A change of selection only records the path and restarts a
 * short timer, so quickly stepping through files loads only the file the selection stops on. The
 * timer callback clears the old picture, decodes the new one sized for the panel, builds three
 * lines of format, pixel size and data size, and stores the fitted size. paint centres the picture
 * above 43 px kept for that text.
 */
#include "ui/picture/EmbeddedImagePreviewComponent.h"

#include "ui/picture/PictureDecoding.h"

namespace Tavrel
{
EmbeddedImagePreviewComponent::EmbeddedImagePreviewComponent()
    : m_font("<Sans-Serif>", 14.0f, juce::Font::plain)
{
    setSize(kPanelWidth, kPanelHeight);
}

EmbeddedImagePreviewComponent::~EmbeddedImagePreviewComponent()
{
    // The timer is stopped first so that no load runs on a panel being destroyed.
    stopTimer();
}

void EmbeddedImagePreviewComponent::selectedFileChanged(const juce::File& file)
{
    // File names are case-sensitive here: "A.png" and "a.png" are two
    // pictures, so the comparison is exact.
    const juce::String path = file.getFullPathName();
    if (path == m_path)
        return;
    m_path = path;
    // Restarting resets the countdown: two changes 50 ms apart load only once, 100 ms after the
    // second change.
    startTimer(kLoadDelayMs);
}

void EmbeddedImagePreviewComponent::timerCallback()
{
    stopTimer();
    // The old picture is cleared before decoding, so a file that fails to decode leaves the panel
    // empty.
    m_image = juce::Image();
    m_information.clear();
    repaint();
    // Failed decodes are counted too.
    ++m_loads;
    // The picture is decoded for the space it is fitted into (see
    // fitImageSize), on the panel's display, rather than at full size.
    const int boxWidth = juce::jmax(1, juce::roundToInt(getWidth() * 0.97));
    const int boxHeight = juce::jmax(1, getHeight() - 52);
    DecodedPicture picture = decodePictureOfFile(m_path, {}, pictureBoxFor(*this, boxWidth, boxHeight));
    if (!picture.image.isValid())
        return;
    m_information = juce::String(qm::platform::pictureFormatName(picture.format)) + "\n" + juce::String(picture.width) +
                    " x " + juce::String(picture.height) + " pixels\n" +
                    juce::File::descriptionOfSizeInBytes(picture.dataSize);
    int width = picture.width;
    int height = picture.height;
    fitImageSize(width, height);
    m_shownWidth = juce::jmax(1, width);
    m_shownHeight = juce::jmax(1, height);
    m_image = picture.image;
}

void EmbeddedImagePreviewComponent::fitImageSize(int& width, int& height) const
{
    if (width <= 0 || height <= 0)
        return;
    const int usableWidth = juce::roundToInt(getWidth() * 0.97);
    const double scale =
        juce::jmin(1.0, static_cast<double>(usableWidth) / width, static_cast<double>(getHeight() - 52) / height);
    width = juce::roundToInt(width * juce::jmax(0.0, scale));
    height = juce::roundToInt(height * juce::jmax(0.0, scale));
}

void EmbeddedImagePreviewComponent::paint(juce::Graphics& g)
{
    if (!m_image.isValid())
        return;
    const int fw = m_shownWidth;
    const int fh = m_shownHeight;
    // The picture is centred vertically in the height left after the 43 px kept for the text.
    const int top = (getHeight() - fh - 43) / 2;
    const int left = (getWidth() - fw) / 2;
    g.drawImageWithin(m_image, left, top, fw, fh, juce::RectanglePlacement::centred);
    g.setColour(findColour(juce::Label::textColourId));
    g.setFont(m_font.withHeight(13.0f));
    g.drawFittedText(m_information, 0, top + fh + 4, getWidth(), 100, juce::Justification::centredTop, 3, 0.7f);
}
} // namespace Tavrel
