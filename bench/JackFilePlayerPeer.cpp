// A plain JACK file player for the idle-cost benchmark: a disk thread reads
// the WAV file (over and over) into a lock-free ring, the process callback
// copies it to two output ports connected to the server's playback ports and
// wakes the disk thread through a semaphore. No rate conversion: the file
// has the server's rate. It runs until SIGTERM or SIGINT.
//
//     bench_jack_file_player <file.wav>

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <semaphore.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr int kRingFrames = 65536;
constexpr int kChunkFrames = 4096;

struct Player
{
    jack_port_t* ports[2] = {nullptr, nullptr};
    jack_ringbuffer_t* ring = nullptr;
    sem_t wake;
    std::atomic<bool> running{true};
};

int Process(jack_nframes_t frames, void* arg)
{
    auto& player = *static_cast<Player*>(arg);
    auto* left = static_cast<float*>(jack_port_get_buffer(player.ports[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(player.ports[1], frames));
    float pair[2];
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (jack_ringbuffer_read(player.ring, reinterpret_cast<char*>(pair), sizeof(pair)) == sizeof(pair))
        {
            left[i] = pair[0];
            right[i] = pair[1];
        }
        else
            left[i] = right[i] = 0.0f;
    }
    sem_post(&player.wake);
    return 0;
}

// Fills the ring whenever a period has made room, reading the file in
// chunks and starting again at its end.
void Disk(Player& player, juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> chunk(2, kChunkFrames);
    std::vector<float> interleaved(2 * kChunkFrames);
    juce::int64 position = 0;
    while (player.running)
    {
        while (jack_ringbuffer_write_space(player.ring) >= sizeof(float) * 2 * kChunkFrames)
        {
            const int count = static_cast<int>(std::min<juce::int64>(kChunkFrames, reader.lengthInSamples - position));
            reader.read(&chunk, 0, count, position, true, true);
            for (int i = 0; i < count; ++i)
            {
                interleaved[2 * i] = chunk.getSample(0, i);
                interleaved[2 * i + 1] = chunk.getSample(chunk.getNumChannels() > 1 ? 1 : 0, i);
            }
            jack_ringbuffer_write(player.ring, reinterpret_cast<const char*>(interleaved.data()),
                                  sizeof(float) * 2 * count);
            position = position + count >= reader.lengthInSamples ? 0 : position + count;
        }
        sem_wait(&player.wake);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s file.wav\n", argv[0]);
        return 2;
    }
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(juce::String::fromUTF8(argv[1]))), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    Player player;
    sem_init(&player.wake, 0, 0);
    player.ring = jack_ringbuffer_create(sizeof(float) * 2 * kRingFrames);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("qmbench-player", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    player.ports[0] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    player.ports[1] = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, &player);
    std::thread disk([&] { Disk(player, *reader); });
    if (player.ports[0] == nullptr || player.ports[1] == nullptr || jack_activate(client) != 0)
        return 1;
    if (const char** playback =
            jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput))
    {
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i)
            jack_connect(client, jack_port_name(player.ports[i]), playback[i]);
        jack_free(playback);
    }
    int signal = 0;
    sigwait(&quit, &signal);
    jack_deactivate(client);
    jack_client_close(client);
    player.running = false;
    sem_post(&player.wake);
    disk.join();
    jack_ringbuffer_free(player.ring);
    sem_destroy(&player.wake);
    return 0;
}
