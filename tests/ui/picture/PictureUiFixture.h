#pragma once

// The picture views' world: the UI fixture with the dialog manager (its
// chooser answered by the test), HOME in a temporary folder, and a count of
// the picture readers asked for.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/support/PictureFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/ui/UiFixture.h"
#include "ui/picture/PictureDecoding.h"
#include "ui/windows/DialogManager.h"

namespace qm::test
{
// The paths picture readers were asked for, in order (any thread). While the
// test holds them, reads wait before they start until the test lets them go
// or their thread is asked to stop (a view that goes while its thread
// reads); after 30 s a read fails the test and goes on.
class ReaderLog
{
public:
    ReaderLog()
    {
        Tavrel::setPictureReaderHookForTests([this](const juce::String& path) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_paths.add(path);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (m_held && !juce::Thread::currentThreadShouldExit())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    ADD_FAILURE() << "a picture read was held for 30 s: " << path;
                    break;
                }
                m_released.wait_for(guard, std::chrono::milliseconds(5));
            }
        });
    }
    ~ReaderLog()
    {
        release();
        Tavrel::setPictureReaderHookForTests({});
    }
    juce::StringArray paths() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_paths;
    }
    int count() const { return paths().size(); }
    // Every later read waits until release().
    void hold()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_held = false;
        }
        m_released.notify_all();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    juce::StringArray m_paths;
    bool m_held = false;
};

class PictureUiFixture : public UiFixture
{
protected:
    explicit PictureUiFixture(const char* locale = LanguageSwitch::kEnglish)
        : UiFixture(locale)
    {
        dialogs = Tavrel::DialogManager::GetInstance();
    }
    ~PictureUiFixture() override
    {
        Tavrel::DialogManager::setChooserHookForTests({});
        Tavrel::DialogManager::Release();
    }

    juce::File Picture(const std::string& name, int width, int height, juce::Colour colour = juce::Colours::red)
    {
        return WritePicture(folder.file(name), width, height, colour);
    }
    // Answers the next choosers with the file (an empty file cancels).
    void ChooserAnswers(const juce::File& file)
    {
        Tavrel::DialogManager::setChooserHookForTests(
            [file](const Tavrel::DialogManager::ChooserRequest&, juce::Array<juce::File>& results) {
                if (file == juce::File())
                    return false;
                results.add(file);
                return true;
            });
    }

    TempFolder home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ReaderLog readers;
    Tavrel::DialogManager* dialogs = nullptr;
};
} // namespace qm::test
