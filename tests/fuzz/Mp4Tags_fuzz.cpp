// The MP4 item-list reader takes a whole file from memory and from disk. Both
// walks must agree, no text may run past the read cap, and a cover located
// must lie within the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/audiofile/media/CMp4TagReader.h"
#include "tests/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qm::fuzz::InputFile input("input.m4a");
    CMp4TagReader inMemory;
    const bool parsed = inMemory.Parse(data, size);
    const CMp4TagReader::PictureLocation& picture = inMemory.GetPicture();
    if (picture.size > 0 && (!parsed || picture.offset < 0 || uint64_t(picture.offset) > size ||
                             picture.size > size - uint64_t(picture.offset)))
        std::abort();
    for (int i = 0; i < CMp4TagReader::kTextCount; ++i)
    {
        const std::string& text = inMemory.GetText(static_cast<CMp4TagReader::Text>(i));
        if (text.size() > CMp4TagReader::kMaxTextBytes || (!parsed && !text.empty()))
            std::abort();
    }

    input.write(data, size);
    CMp4TagReader fromFile;
    if (fromFile.ReadFrom(input.widePath()) != parsed || fromFile.GetPicture().offset != picture.offset ||
        fromFile.GetPicture().size != picture.size)
        std::abort();
    for (int i = 0; i < CMp4TagReader::kTextCount; ++i)
    {
        const auto field = static_cast<CMp4TagReader::Text>(i);
        if (fromFile.GetText(field) != inMemory.GetText(field))
            std::abort();
    }
    return 0;
}
