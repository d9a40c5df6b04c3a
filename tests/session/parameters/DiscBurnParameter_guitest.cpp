/*
 * Checks how DiscBurnParameter builds its drive, write-speed, gap and disc-format choices from a
 * CAudioDiscBurnProxy whose writer is a FakeDiscBurnImp, and how it saves and loads them through
 * CTVPreferences. Each test fills the fixture's devices, discType, speeds and rawPW fields before
 * making a parameter set, because the proxy's factory reads those fields only when it creates the
 * writer. proxy.SetRecreate(true) lets a later set get a new writer made from changed fields.
 * Bind, Settle and ReopenSettings come from SettingsFixture, and the suite is instantiated over
 * both Boolean values.
 */
#include "session/parameters/DiscBurnParameter.h"

#include "disc/CAudioDiscBurnProxy.h"
#include "tests/disc/FakeDiscBurnImp.h"
#include "tests/session/parameters/SettingsFixture.h"

using Tavrel::DiscBurnParameter;
using D = DiscBurnParameter;

namespace
{
// Builds a device record from the given texts; mediaFlags[2] is 1 unless writesCdr is false, which
// DrivesByTheirTexts uses to get a drive that is listed but not enabled.
DiscBurnDeviceRecord Drive(const std::string& drive, const std::string& vendor, const std::string& product,
                           bool writesCdr = true)
{
    DiscBurnDeviceRecord record;
    record.drive = drive;
    record.vendor = vendor;
    record.product = product;
    record.mediaFlags[2] = writesCdr ? 1 : 0;
    return record;
}

// A burner over a fake disc writer that the test sets up before the burner
// is made.
class DiscSettings : public qm::test::SettingsFixture
{
protected:
    // The lambda runs when the proxy makes its writer, not at fixture construction, so it copies
    // the fields as a test has set them by then; it keeps a raw pointer in fake while the returned
    // unique_ptr passes the writer on.
    DiscSettings()
        : proxy([this] {
              auto burnImp = std::make_unique<FakeDiscBurnImp>();
              fake = burnImp.get();
              burnImp->devices = devices;
              burnImp->devicesAfterRescan = devices;
              burnImp->discType = discType;
              burnImp->speeds = speeds;
              burnImp->rawPW = rawPW;
              return burnImp;
          })
    {
    }

    std::vector<DiscBurnDeviceRecord> devices;
    // -1 is the "no disc" case in WriteSpeeds.
    DiscTypeCode discType = -1;
    std::vector<uint32_t> speeds;
    // Defaults to true so a drive gets no warning; TheDriveWarning sets it to false.
    bool rawPW = true;
    FakeDiscBurnImp* fake = nullptr;
    // Declared after the fields its lambda reads, so those members are already constructed when it
    // is initialised.
    CAudioDiscBurnProxy proxy;
};

// With an empty device list no drive is chosen, the fake is never asked to select one, and the
// warning shows.
TEST_P(DiscSettings, NoDrive)
{
    DiscBurnParameter set(&proxy);
    Bind(set);
    EXPECT_TRUE(set.getChoiceTexts(D::kDrive).isEmpty());
    EXPECT_EQ(set.getDriveIndex(), -1);
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(fake->selectedDevices.empty());
    set.refreshDriveList();
    Settle();
    EXPECT_EQ(set.getDriveIndex(), -1);
    EXPECT_TRUE(fake->selectedDevices.empty());
    EXPECT_TRUE(set.shouldShowDriveWarning()) << "no drive open: no raw P-W writing known";

    // No proxy at all: the same, and nothing breaks.
    DiscBurnParameter none(nullptr);
    EXPECT_EQ(none.getDriveIndex(), -1);
    // A null proxy still offers the 15 default speeds that WriteSpeeds lists.
    EXPECT_EQ(none.getChoiceValues(D::kWriteSpeed).size(), 15);
}

TEST_P(DiscSettings, DrivesByTheirTexts)
{
    // Inquiry strings come padded.
    devices = {Drive("D", "V  ", "P   "), Drive("D", "V", "P"), Drive("/dev/sr1", "E", "DVD", false)};
    DiscBurnParameter set(&proxy);
    Bind(set);
    // Trailing padding is dropped, so the first two drives share "D V P" and the second gets "
    // (2)"; every part of the text, drive included, is part of the match.
    EXPECT_EQ(set.getChoiceTexts(D::kDrive), (juce::StringArray{"D V P", "D V P (2)", "/dev/sr1 E DVD"}));
    // One bit per drive in list order: the third drive, built with writesCdr false, is off.
    EXPECT_EQ(set.getEnabledChoices(D::kDrive).toInteger(), 0b011) << "a drive without CD-R or DVD-R writing";
    EXPECT_EQ(set.getDriveIndex(), 0);
    // The first enabled drive is selected on the fake as soon as the set is made.
    EXPECT_EQ(fake->selectedDevices.front(), 0);

    // The saved text selects exactly that drive; a gone one keeps the drive.
    CTVPreferences::GetStoredInstance()->SetString("Export_Drive_Name", "D V P (2)");
    set.loadFromRegistry();
    Settle();
    EXPECT_EQ(set.getDriveIndex(), 1);
    EXPECT_EQ(fake->selectedDevices.back(), 1);
    CTVPreferences::GetStoredInstance()->SetString("Export_Drive_Name", "Gone Drive");
    set.loadFromRegistry();
    Settle();
    EXPECT_EQ(set.getDriveIndex(), 1);
    set.saveToRegistry();
    ReopenSettings();
    // Saving stores the displayed text, suffix included.
    EXPECT_EQ(CTVPreferences::GetStoredInstance()->GetString("Export_Drive_Name", ""), "D V P (2)");

    // After a rescan that moved it, the same drive stays selected.
    fake->devicesAfterRescan = {devices[2], devices[1], devices[0]};
    set.refreshDriveList();
    Settle();
    EXPECT_EQ(fake->rescans, 1);
    EXPECT_EQ(set.getItemText(D::kDrive), "D V P (2)");
}

TEST_P(DiscSettings, WriteSpeeds)
{
    const std::vector<int> defaults = {0,    176,  352,  704,  1056, 1408, 1760, 2112,
                                       2816, 3520, 4224, 5632, 7040, 8448, 9856};
    const juce::StringArray defaultTexts = {"Maximum", "x1",  "x2",  "x4",  "x6",  "x8",  "x10", "x12",
                                            "x16",     "x20", "x24", "x32", "x40", "x48", "x56"};
    struct Case
    {
        const char* name;
        DiscTypeCode disc;
        std::vector<uint32_t> speeds;
        std::vector<int> values;
    };
    // Only the blank CD-R case takes the drive's speeds, with 0 put first; the others keep the
    // defaults whatever the fake reports.
    const Case cases[] = {
        {"no disc", -1, {845, 2816}, defaults},
        {"a DVD in an audio-CD burn", 5, {1385, 2770}, defaults},
        {"a blank CD-R", 2, {845, 1408, 2816}, {0, 845, 1408, 2816}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the fixture's boxes before this case's set is bound.
        boxes.clear();
        devices = {Drive("D", "V", "P")};
        discType = c.disc;
        speeds = c.speeds;
        // Without this the proxy would keep the writer made from the previous case's fields.
        proxy.SetRecreate(true);
        DiscBurnParameter set(&proxy);
        Bind(set);
        const juce::Array<int> values = set.getChoiceValues(D::kWriteSpeed);
        EXPECT_EQ(std::vector<int>(values.begin(), values.end()), c.values);
        if (c.disc != 2)
            EXPECT_EQ(set.getChoiceTexts(D::kWriteSpeed), defaultTexts);
        else
            EXPECT_EQ(set.getChoiceTexts(D::kWriteSpeed), (juce::StringArray{"Maximum", "x4.8", "x8", "x16"}));

        // The maximum asks the burner for the drive's fastest.
        CAudioDiscBurnBase* burner = proxy.GetBurner();
        // values[2] is 352 for the defaults and 1408 for the CD-R; the choice of 0 is sent to the
        // burner as kMaximumWriteSpeed, while getWriteSpeed still reports 0.
        ASSERT_TRUE(set.selectChoiceByValue(D::kWriteSpeed, c.values[2]));
        Settle();
        EXPECT_EQ(burner->GetRequestedWriteSpeed(), static_cast<uint32_t>(c.values[2]));
        ASSERT_TRUE(set.selectChoiceByValue(D::kWriteSpeed, 0));
        Settle();
        EXPECT_EQ(burner->GetRequestedWriteSpeed(), CAudioDiscBurnBase::kMaximumWriteSpeed);
        EXPECT_EQ(set.getWriteSpeed(), 0);
    }
    // The second argument picks the step: with 0, 1408 / 176 = x8; with 1, 3324 / 1385 = x2.4,
    // 1385 being the first real speed offered under disc format 1.
    EXPECT_EQ(DiscBurnParameter::formatWriteSpeed(1408, 0), "x8");
    EXPECT_EQ(DiscBurnParameter::formatWriteSpeed(3324, 1), "x2.4");
}

// A set that also offers a second disc format, to see what depends on it.
class TwoFormats : public DiscBurnParameter
{
public:
    // Adds format value 1 to the protected list so the disc-format item has a second choice.
    explicit TwoFormats(CAudioDiscBurnProxy* proxy)
        : DiscBurnParameter(proxy)
    {
        m_discFormats.push_back(1);
    }
};

TEST_P(DiscSettings, GapsAndTheOtherItems)
{
    devices = {Drive("D", "V", "P")};
    TwoFormats set(&proxy);
    Bind(set);
    EXPECT_EQ(set.getChoiceTexts(D::kGap), (juce::StringArray{"None", "1 sec", "2 sec", "3 sec", "4 sec", "5 sec"}));
    ASSERT_TRUE(set.setChoice(D::kGap, 3));
    EXPECT_FLOAT_EQ(set.getGapSeconds(), 3.0f);
    EXPECT_EQ(set.getOutputSampleRate(), 44100);
    EXPECT_EQ(set.getOutputBitDepth(), 16);
    ASSERT_TRUE(set.setChoice(D::kDiscFormat, 1));
    Settle();
    // Under format 1 no gap choice is enabled and the gap reads 0, even though 3 was chosen
    // before.
    EXPECT_EQ(set.getEnabledChoices(D::kGap).toInteger(), 0);
    EXPECT_FLOAT_EQ(set.getGapSeconds(), 0.0f);
    EXPECT_EQ(set.getChoiceValues(D::kWriteSpeed)[1], 1385);
    EXPECT_FALSE(set.shouldShowDriveWarning());
    // Back to format 0 before saving, so the stored gap is index 3.
    ASSERT_TRUE(set.setChoice(D::kDiscFormat, 0));
    EXPECT_EQ(set.getChoiceTexts(D::kEraseMode), (juce::StringArray{"Quick Erase", "Full Erase"}));

    set.saveToRegistry();
    ReopenSettings();
    CTVPreferences* prefs = CTVPreferences::GetStoredInstance();
    EXPECT_EQ(prefs->GetInt("Export_Disc_Gap", -1), 3);
    // The items without a name leave nothing behind.
    const juce::String file = CTVPreferences::GetSettingsFile().loadFileAsString();
    EXPECT_FALSE(file.contains("Speed"));
    EXPECT_FALSE(file.contains("Album"));
}

TEST_P(DiscSettings, TheDriveWarning)
{
    devices = {Drive("D", "V", "Writer X  ")};
    rawPW = false;
    {
        // The inner scope ends this set before the settings are reopened.
        DiscBurnParameter set(&proxy);
        Bind(set);
        EXPECT_TRUE(set.shouldShowDriveWarning());
        // Hiding twice stores the product text once, with its padding trimmed.
        set.hideWarningsForCurrentDrive();
        set.hideWarningsForCurrentDrive();
        EXPECT_FALSE(set.shouldShowDriveWarning());
        EXPECT_EQ(set.getHiddenWarningDrives(), juce::StringArray{"Writer X"});
    }
    ReopenSettings();
    DiscBurnParameter reloaded(&proxy);
    // Hidden drives come only from loadFromRegistry, not from construction.
    EXPECT_TRUE(reloaded.shouldShowDriveWarning()) << "not loaded yet";
    reloaded.loadFromRegistry();
    EXPECT_EQ(reloaded.getStoredHiddenWarningDriveCount(), 1);
    EXPECT_FALSE(reloaded.shouldShowDriveWarning());
    rawPW = true;
    proxy.SetRecreate(true);
    // A recreated writer that reports raw P-W writing needs no hidden entry to drop the warning.
    DiscBurnParameter capable(&proxy);
    EXPECT_FALSE(capable.shouldShowDriveWarning());
}

TEST_P(DiscSettings, AlbumTextsFromTheSongs)
{
    // Each song is given an album and then an artist.
    AddSong("", "");
    AddSong("", "First Artist");
    AddSong("First Album", "Second Artist");
    AddSong("Selected Album", "Selected Artist");
    DiscBurnParameter set(nullptr);
    Bind(set);
    // Over all songs the first nonempty album and the first nonempty artist are taken separately,
    // so they come from different songs.
    set.takeAlbumTextsFromSongs(false);
    EXPECT_EQ(set.getAlbumTitle(), "First Album");
    EXPECT_EQ(set.getAlbumPerformer(), "First Artist");
    selection.addRange({3, 4});
    set.takeAlbumTextsFromSongs(true);
    EXPECT_EQ(set.getAlbumTitle(), "Selected Album");
    EXPECT_EQ(set.getAlbumPerformer(), "Selected Artist");
    selection.clear();
    // The half-open range {0, 1} selects only song 0, whose empty texts are used without falling
    // back to other songs.
    selection.addRange({0, 1});
    set.takeAlbumTextsFromSongs(true);
    EXPECT_EQ(set.getAlbumTitle(), "");
    EXPECT_EQ(set.getAlbumPerformer(), "");
}

INSTANTIATE_TEST_SUITE_P(Export, DiscSettings, ::testing::Bool(), qm::test::BareOrBound);
} // namespace
