// A bare JACK client for the idle-cost benchmark: two output ports connected
// to the server's playback ports, silence written every period. It runs
// until SIGTERM or SIGINT. Its cost is what any client with an open JACK
// device pays for nothing.

#include <jack/jack.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace
{
jack_port_t* g_ports[2] = {nullptr, nullptr};

int Process(jack_nframes_t frames, void*)
{
    for (jack_port_t* port : g_ports)
        std::memset(jack_port_get_buffer(port, frames), 0, sizeof(float) * frames);
    return 0;
}
} // namespace

int main()
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    // Blocked before the client's threads start, so that they inherit it
    // and only sigwait below takes the signal.
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);

    jack_status_t status{};
    jack_client_t* client = jack_client_open("qmbench-silence", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    g_ports[0] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    g_ports[1] = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, nullptr);
    if (g_ports[0] == nullptr || g_ports[1] == nullptr || jack_activate(client) != 0)
        return 1;
    if (const char** playback =
            jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput))
    {
        for (int i = 0; i < 2 && playback[i] != nullptr; ++i)
            jack_connect(client, jack_port_name(g_ports[i]), playback[i]);
        jack_free(playback);
    }
    int signal = 0;
    sigwait(&quit, &signal);
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
