// Runs a fuzz target over the files of its seed folders, once each, as an
// ordinary test: a parser that crashes, trips a sanitizer, fails one of the
// target's own checks or spends more memory than the program's budget on a
// known input fails the test command. With libFuzzer the same target
// explores from these seeds.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzAsan.h"
#include "tests/fuzz/FuzzInputFolder.h"
#include "tests/fuzz/FuzzMemoryWatch.h"

#if defined(QM_FUZZ_ASAN)
// Called by the sanitizers once a report has been printed, before the
// process ends (an abort follows with abort_on_error).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr double kMiB = 1 << 20;

// A failed check of a target aborts: the input folder goes first, then the
// abort takes its default course (a core, the status the test runner sees).
void removeFolderAndAbort(int signal)
{
    qm::fuzz::removeInputFolder();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error))
        {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        }
        else
            inputs.emplace_back(argv[i]);
    }
    std::sort(inputs.begin(), inputs.end());
    // A run that fails leaves no input folder behind either; a normal end
    // removes it at exit.
    std::signal(SIGABRT, &removeFolderAndAbort);
#if defined(QM_FUZZ_ASAN)
    __sanitizer_set_death_callback(&qm::fuzz::removeInputFolder);
#endif
    if (inputs.empty())
    {
        std::fprintf(stderr, "no seed inputs given\n");
        return 1;
    }
    switch (qm::fuzz::watchMemory())
    {
    case qm::fuzz::MemoryWatch::Active:
        break;
    case qm::fuzz::MemoryWatch::NotInThisBuild:
        std::printf("no allocation hooks in this build: the memory budget is not checked\n");
        break;
    case qm::fuzz::MemoryWatch::Refused:
        // A sanitizer build that cannot count would pass every memory bomb.
        std::fprintf(stderr, "the sanitizer refused the allocation hooks: the memory budget cannot be checked\n");
        return 1;
    }
    for (const auto& path : inputs)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)", path.filename().c_str(), bytes.size());
        std::fflush(stdout);
        qm::fuzz::startInput();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const qm::fuzz::InputMemory spent = qm::fuzz::endInput();
        std::printf(": heap peak %.1f MiB, largest block %.1f MiB\n", double(spent.peakHeap) / kMiB,
                    double(spent.largestBlock) / kMiB);
        std::fflush(stdout);
        if (spent.overBudget())
        {
            std::fprintf(stderr, "%s spent more than the memory budget (%s)\n", path.c_str(), qm::fuzz::budgetText());
            return 1;
        }
    }
    std::printf("%zu inputs ran clean\n", inputs.size());
    return 0;
}
