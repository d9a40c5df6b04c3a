/*
 * A preferences page with two controls: a folder chooser bound to the temporary-directory item of
 * a private CommonExportParameter, and a button that clears the hidden burn warnings. reload fills
 * that copy and the chooser's recent list from the stored settings, and apply writes the folder
 * and the recent list back; the sheet calls them on open and on OK, so edits in between stay in
 * the copy. The reset button writes the preference store at once, without waiting for OK.
 */
#include "ui/preferences/OthersPreferenceTab.h"

#include "app/core/CTVPreferences.h"
#include "session/parameters/CommonExportParameter.h"
#include "ui/look/CTVLookAndFeel.h"
#include "ui/look/UiText.h"

namespace Tavrel
{
namespace
{
constexpr const char* kHiddenWarningsValue = "Export_Num_Drives_Hides_Warnings";

// Caption label from a text key: a 15-point font, then the stored look's font kind 2 when a look
// is stored, with the text left and black.
std::unique_ptr<juce::Label> makeTabCaption(const char* key)
{
    auto label = std::make_unique<juce::Label>(juce::String(), uiText(key));
    label->setFont(juce::Font(15.0f));
    if (const CTVLookAndFeel* look = CTVLookAndFeel::GetStoredInstance())
        look->setLabelFontKind(*label, 2);
    label->setJustificationType(juce::Justification::centredLeft);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    return label;
}
} // namespace

OthersPreferenceTab::OthersPreferenceTab()
    : m_common(std::make_unique<CommonExportParameter>())
{
    m_folder = std::make_unique<FolderChooserField>("TempFolder");
    m_comboLook = std::make_unique<ComboBoxLookAndFeel>(m_folder.get(), 1);
    m_folder->setLookAndFeel(m_comboLook.get());
    m_folderCaption = makeTabCaption("Pref_TempFolder");
    m_reset = std::make_unique<juce::TextButton>(uiText("Button_Reset"));
    m_reset->addListener(this);
    m_resetCaption = makeTabCaption("Pref_ResetWarnings");
    for (juce::Component* child :
         {static_cast<juce::Component*>(m_folder.get()), static_cast<juce::Component*>(m_folderCaption.get()),
          static_cast<juce::Component*>(m_reset.get()), static_cast<juce::Component*>(m_resetCaption.get())})
        addAndMakeVisible(child);
    // From here on the chooser edits the copy's kTempDirectory item; the destructor unbinds it
    // before the chooser is destroyed.
    m_common->bindComponent(m_folder.get(), CommonExportParameter::kTempDirectory);
    setSize(kWidth, kHeight);
}

OthersPreferenceTab::~OthersPreferenceTab()
{
    m_common->unbindComponent(m_folder.get());
    m_folder->setLookAndFeel(nullptr);
}

void OthersPreferenceTab::reload()
{
    m_common->loadFromRegistry();
    m_folder->setRecentlyUsedFilenames(m_common->getRecentFolders());
}

void OthersPreferenceTab::apply()
{
    m_common->setRecentFolders(m_folder->getRecentlyUsedFilenames());
    m_common->saveItemToRegistry(CommonExportParameter::kTempDirectory);
    m_common->saveExtraToRegistry();
}

void OthersPreferenceTab::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void OthersPreferenceTab::resized()
{
    // All rows end at x = 280, leaving the same 8-pixel margin as on the left of the 288-wide
    // page; the reset button sits right-aligned under its caption.
    m_folderCaption->setBounds(8, 8, 272, 24);
    m_folder->setBounds(8, 32, 272, 24);
    m_resetCaption->setBounds(8, 64, 272, 24);
    m_reset->setBounds(184, 88, 96, 24);
}

void OthersPreferenceTab::buttonClicked(juce::Button* button)
{
    if (button != m_reset.get())
        return;
    CTVPreferences* preferences = CTVPreferences::GetInstance();
    if (preferences != nullptr && preferences->IsOpen())
        preferences->SetInt(kHiddenWarningsValue, 0);
    // Release is called on every path after GetInstance, including when no instance came back or
    // the store was not open.
    CTVPreferences::Release();
}
} // namespace Tavrel
