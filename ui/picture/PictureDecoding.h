#pragma once

#include "platform/picture/PictureDecoder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace Tavrel
{
// A picture path's picture (an image file, or an audio file whose tag
// carries one) read with the picture-reader factory and decoded by the
// checked picture decoder (never the framework's image loaders: the bytes
// come from outside). Any thread.
struct DecodedPicture
{
    qm::platform::PictureDecodeResult result = qm::platform::PictureDecodeResult::NotAPicture;
    juce::Image image;                                                         // valid only when decoded
    qm::platform::PictureFormat format = qm::platform::PictureFormat::Unknown; // from the bytes' signature
    int width = 0;                                                             // the picture's own size, as its
    int height = 0;                                                            // file states it (the image may
                                                                               // be smaller: see decodePicture)
    std::int64_t dataSize = 0;                                                 // the picture's bytes
};

// NotAPicture also where no picture could be read from the path. `stop`,
// when given, is asked between the reading and the decoding and during the
// decoding: true ends the load (Stopped), for a caller that no longer waits.
// `box` is the size the picture is shown at, in the display's pixels: the
// image is no larger than it takes to fill it (see decodePicture). The
// memory the reading and decoding took is given back to the system before
// this returns.
DecodedPicture decodePictureOfFile(const juce::String& path, const qm::platform::PictureDecodeStop& stop = {},
                                   qm::platform::PictureBox box = {});

// The size, in the display's pixels, that fills the component's bounds on
// the display it is on (its scale factors and transforms included).
qm::platform::PictureBox pictureBoxFor(const juce::Component& component, int width, int height);

// Tests: called with the path each time a picture reader is asked for, on
// the thread that asks (a slow hook makes a slow load). Empty removes it.
void setPictureReaderHookForTests(std::function<void(const juce::String&)> hook);
} // namespace Tavrel
