/*
 * Exercises the plain channel buffer and the PCM ring buffer. The plain buffer caps its channels
 * at two, aligns each channel to 16 bytes and reports how many frames it zeroed on Clear. The ring
 * holds two frames fewer than its nominal capacity and drops what does not fit. It zero-fills
 * whatever a read cannot supply, and it passes frames in order across wrap-around and between one
 * writer thread and one reader thread. PcmBlock supplies counting samples, so any reordering or
 * channel swap shows up as a wrong value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/audiofile/pcm/CRingBufferPcm.h"

namespace
{

constexpr uint32_t kCapacity = 262144;

// Two channel blocks whose samples count up from a start value (channel 1 is
// negated) so that order and channel mix-ups show.
struct PcmBlock
{
    std::vector<float> left, right;
    // Points into left and right of this object, so a copy of a PcmBlock would still point at the
    // source's vectors.
    float* ptr[2];

    explicit PcmBlock(uint32_t frames, float start = 0.0f)
        : left(frames),
          right(frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            left[i] = start + static_cast<float>(i);
            right[i] = -(start + static_cast<float>(i));
        }
        ptr[0] = left.data();
        ptr[1] = right.data();
    }
};

} // namespace

TEST(SimpleBufferPcm, ClampsChannelsAlignsAndZeroes)
{
    // Asked for 3 channels, it gives 2; writing frame 999 of each shows that both channels hold
    // all 1000 frames.
    CSimpleBufferPcm buffer(3, 1000);
    EXPECT_EQ(buffer.GetChannels(), 2);
    EXPECT_EQ(buffer.GetFrames(), 1000u);
    for (uint16_t ch = 0; ch < 2; ++ch)
    {
        ASSERT_NE(buffer.GetChannel(ch), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetChannel(ch)) % 16, 0u);
        buffer.GetChannel(ch)[999] = 1.0f;
    }
    EXPECT_EQ(buffer.Clear(), 1000u);
    EXPECT_EQ(buffer.GetChannel(1)[999], 0.0f);

    CSimpleBufferPcm mono(1, 8);
    EXPECT_EQ(mono.GetChannels(), 1);
    // A mono buffer leaves the second channel pointer null.
    EXPECT_EQ(mono.GetBuffers()[1], nullptr);
}

TEST(RingBufferPcm, FillAndFreeCounts)
{
    struct Case
    {
        uint32_t write;
        uint32_t read;
        uint32_t filled;
        uint32_t free;
    };
    // An empty ring of 262144 frames offers 262142. Writing all 262144 stores 262142 and drops 2,
    // and reading 100 then leaves 262042 filled and 100 free. The fill percentage is measured
    // against the nominal capacity, not the usable one.
    const Case cases[] = {
        {0, 0, 0, kCapacity - 2},
        {kCapacity, 0, kCapacity - 2, 0}, // 2 frames dropped
        {kCapacity, 100, kCapacity - 102, 100},
        {1000, 1000, 0, kCapacity - 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "write " << c.write << " read " << c.read);
        CRingBufferPcm ring(2, kCapacity);
        PcmBlock in(c.write);
        ring.Write(in.ptr, c.write);
        PcmBlock out(c.read);
        EXPECT_EQ(ring.Read(out.ptr, c.read), c.read);
        EXPECT_EQ(ring.GetFilledFrames(), c.filled);
        EXPECT_EQ(ring.GetFreeFrames(), c.free);
        EXPECT_DOUBLE_EQ(ring.GetFillPercent(), c.filled / double(kCapacity) * 100.0);
    }
}

TEST(RingBufferPcm, WrapsAroundInOrder)
{
    CRingBufferPcm ring(2, 16);
    float next = 0.0f;
    float expected = 0.0f;
    // Uneven block sizes make the indices cross the end of the buffer at
    // different places.
    for (uint32_t frames : {5u, 11u, 3u, 14u, 7u, 9u, 13u})
    {
        // Every read empties the ring, so room stays at 14 of the 16 frames, and no block here
        // exceeds it; the min would keep next right if one did. The 62 frames passed make nearly
        // four laps, hence expected ends above 32.
        const uint32_t room = ring.GetFreeFrames();
        PcmBlock in(frames, next);
        ring.Write(in.ptr, frames);
        next += static_cast<float>(std::min(frames, room));
        PcmBlock out(ring.GetFilledFrames());
        const uint32_t got = ring.Read(out.ptr, static_cast<uint32_t>(out.left.size()));
        for (uint32_t i = 0; i < got; ++i, expected += 1.0f)
        {
            ASSERT_EQ(out.left[i], expected);
            ASSERT_EQ(out.right[i], -expected);
        }
    }
    EXPECT_GT(expected, 32.0f);
}

TEST(RingBufferPcm, PartialReadZeroFillsTheRest)
{
    CRingBufferPcm ring(2, 1024);
    PcmBlock in(30, 1.0f);
    ring.Write(in.ptr, 30);
    PcmBlock out(100, 7.0f); // non-zero garbage
    // Only 30 frames were stored, so frames 30 to 99 are overwritten with 0 instead of keeping the
    // 7.0 garbage.
    EXPECT_EQ(ring.Read(out.ptr, 100), 30u);
    for (uint32_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ(out.left[i], i < 30 ? 1.0f + static_cast<float>(i) : 0.0f) << i;
        EXPECT_EQ(out.right[i], i < 30 ? -(1.0f + static_cast<float>(i)) : 0.0f) << i;
    }
    // An empty ring delivers silence and 0.
    PcmBlock again(10, 7.0f);
    EXPECT_EQ(ring.Read(again.ptr, 10), 0u);
    EXPECT_EQ(again.left, std::vector<float>(10, 0.0f));
}

TEST(RingBufferPcm, NullDestinationChannelIsConsumed)
{
    CRingBufferPcm ring(2, 1024);
    PcmBlock in(50);
    ring.Write(in.ptr, 50);
    std::vector<float> left(20, 9.0f);
    // A null channel pointer still consumes its frames: after reading 20, the next read starts at
    // sample 20 in both channels.
    float* dst[2] = {left.data(), nullptr};
    EXPECT_EQ(ring.Read(dst, 20), 20u);
    EXPECT_EQ(ring.GetFilledFrames(), 30u);
    PcmBlock out(30);
    ring.Read(out.ptr, 30);
    EXPECT_EQ(out.left[0], 20.0f);
    EXPECT_EQ(out.right[0], -20.0f);
}

TEST(RingBufferPcm, ClearEmptiesAndZeroes)
{
    CRingBufferPcm ring(1, 64);
    PcmBlock in(40, 1.0f);
    ring.Write(in.ptr, 40);
    // Clear reports the full capacity of 64 frames, not the 40 that were filled, and zeroes the
    // storage itself.
    EXPECT_EQ(ring.Clear(), 64u);
    EXPECT_EQ(ring.GetFilledFrames(), 0u);
    EXPECT_EQ(ring.GetFreeFrames(), 62u);
    EXPECT_EQ(ring.GetChannel(0)[5], 0.0f);
}

// One writer and one reader thread with no common lock: every frame arrives
// once and in order (the sanitizer build also checks the ordering).
TEST(RingBufferPcm, WriterAndReaderThreadsKeepOrder)
{
    // Every value stays below 2^24, so each float holds its frame index exactly and the ==
    // comparisons are sound.
    constexpr uint32_t kTotal = 200000;
    CRingBufferPcm ring(2, 1024);
    std::thread writer([&] {
        uint32_t sent = 0;
        while (sent < kTotal)
        {
            // The writer never writes more than the free space, so no frame is dropped and the
            // reader must receive all 200000.
            const uint32_t n = std::min<uint32_t>({97, kTotal - sent, ring.GetFreeFrames()});
            if (n == 0)
            {
                std::this_thread::yield();
                continue;
            }
            PcmBlock in(n, static_cast<float>(sent));
            ring.Write(in.ptr, n);
            sent += n;
        }
    });
    uint32_t received = 0;
    bool inOrder = true;
    PcmBlock out(61);
    while (received < kTotal)
    {
        // Reads of 61 against writes of up to 97 keep the two sides out of step, so a read often
        // returns fewer frames than it asked for.
        const uint32_t got = ring.Read(out.ptr, 61);
        for (uint32_t i = 0; i < got; ++i)
            inOrder = inOrder && out.left[i] == static_cast<float>(received + i) &&
                      out.right[i] == -static_cast<float>(received + i);
        received += got;
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kTotal);
}
