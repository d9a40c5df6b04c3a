#pragma once

// The command manager over a real controller, with the user interface's
// services scripted and the program's own strings.

#include "app/commands/CommandManager.h"
#include "app/core/CBJXResource.h"
#include "tests/app/host/HostFixture.h"
#include "tests/support/ScriptedUiServices.h"

namespace qm::test
{
class CommandsFixture : public Host
{
protected:
    CommandsFixture()
    {
        CBJXResource::GetInstance();
        CreateHost();
        commands = Tavrel::CommandManager::GetInstance();
    }
    ~CommandsFixture() override
    {
        Tavrel::CommandManager::Release();
        DestroyHost();
        CBJXResource::Release();
    }

    // Stereo songs of the given names, indexed as the open flow would.
    void Songs(std::initializer_list<const char*> names, double seconds = 0.2)
    {
        for (const char* n : names)
        {
            AddSong(std::string(n) + ".wav", seconds);
            host->tracks.back()->setTextField(n, Tavrel::TrackInfo::kSongName, false);
        }
        host->RebuildNameIndex();
    }

    // Whether the command is on as its target answers now, found from the
    // first command target as a menu or a button finds it (false for a
    // command nobody registered or nobody carries out).
    bool CommandEnabled(juce::CommandID id)
    {
        const juce::ApplicationCommandInfo* info = commands->getCommandForID(id);
        if (info == nullptr)
            return false;
        juce::ApplicationCommandInfo copy(*info);
        juce::ApplicationCommandTarget* target = commands->getTargetForCommand(id, copy);
        return target != nullptr && (copy.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    qm::test::ScriptedUiServices ui;
    Tavrel::CommandManager* commands = nullptr;
};

} // namespace qm::test
