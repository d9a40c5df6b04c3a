#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/songlist/SongListStream.h"
#include "app/songlist/TVSLReader.h"
#include "app/songlist/TrackInfo.h"
#include "tests/support/SongListStreamCheck.h"
#include "tests/support/TempFolder.h"

using qm::test::StreamAgainstWhole;

namespace
{
juce::File writeList(const qm::test::TempFolder& folder, const std::string& text)
{
    const auto path = folder.file("list.qmpl");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return juce::File(juce::String(path.string()));
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuillmarkProject version=\"1.0.0.0\">";
const std::string kTail = "\r\n</QuillmarkProject>\r\n";

std::string song(const std::string& name)
{
    return "\r\n  <Track>\r\n    <Name type=\"string\">" + name +
           "</Name>\r\n    <FileInfo>\r\n      <Section>\r\n        <Track>\r\n          <File>\r\n"
           "            <FilePath type=\"string\" option=\"absolute\">/m/a.wav</FilePath>\r\n"
           "          </File>\r\n        </Track>\r\n      </Section>\r\n    </FileInfo>\r\n  </Track>";
}

// A song with every part, its values split into several texts by comments and
// CDATA sections, so that a part's text is the join of its pieces.
const std::string kFullSong =
    "<Track><Name type=\"string\">N<!-- c -->ame &amp; <![CDATA[<x>]]></Name>"
    "<TextData><Title>T&#x41;</Title><Artist> </Artist><Album>A</Album><Genre>\xEF\xBC\xA7</Genre>"
    "<Location>L</Location><RecDate><Year>1<!-- c -->999</Year><Month>1<![CDATA[2]]></Month><Day>3</Day></RecDate>"
    "<RecTime><Hour>4</Hour><Minute>5</Minute><Second>6</Second></RecTime></TextData>"
    "<DataSpec><Bit>1<!-- c -->6</Bit><SampleRate>44<![CDATA[100]]>,5</SampleRate><Compressed>true</Compressed>"
    "<Lossless>fal<!-- c -->se</Lossless><Format>wav</Format><Channels> 2x</Channels>"
    "<Time><Hour>1</Hour><Minute>2</Minute><Second>3.5</Second></Time></DataSpec>"
    "<Control><Gain>-1.5</Gain><Balance>0.25</Balance><FadeIn><FadeType>1</FadeType><FadeTime>2</FadeTime></FadeIn>"
    "<FadeOut><FadeType>2</FadeType><FadeTime>3</FadeTime></FadeOut><DCCut>1</DCCut></Control>"
    "<FileInfo><Section><Track><File><FilePath option=\"absolute\">/m/<!-- c -->a.wav</FilePath>"
    "<FilePath option=\"rel&#97;tive\">b.wav</FilePath><StartSample>-5</StartSample>"
    "<StopSample>99999999999999999999</StopSample><MediaUniqueID>4294967295</MediaUniqueID></File></Track>"
    "<Track><File><FilePath option=\"absolute\">/m/c.flac</FilePath></File></Track></Section>"
    "<Section><Track/></Section><Picture><FilePath option=\"absolute\">/p/<![CDATA[x]]>.jpg</FilePath></Picture>"
    "</FileInfo><Marker><Mark><Time>1.5</Time></Mark><Mark><Time>0<!-- c -->.25</Time></Mark><Mark/></Marker></Track>";
} // namespace

// Each song element is read one at a time exactly as the whole document's parse reads it,
// and fills the same record, and a document that parse refuses is refused before any
// song is handed out, however far into the file the fault lies.
TEST(SongListStream, ReadsAndRefusesAsTheWholeParse)
{
    struct Case
    {
        const char* what;
        std::string text;
        StreamAgainstWhole expected;
    };
    const std::string many = song("a") + song("b") + song("c");
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "<d>";
    const Case cases[] = {
        {"songs as written", kHead + many + kTail, StreamAgainstWhole::Same},
        {"byte-order mark, comments, a prolog instruction", "\xEF\xBB\xBF<?pi x?><!-- c -->" + kHead + many + kTail,
         StreamAgainstWhole::Same},
        {"texts: references in any case, CR, CR LF, a lone blank, CDATA, a comment inside",
         kHead + song("&AMP;&lt;&#x41;&#12354;\r\rx\r\ny&#32;<![CDATA[<raw>\r]]>a<!-- c -->b") + kTail,
         StreamAgainstWhole::Same},
        {"single quotes, references and blanks in attributes, a self-closed song",
         kHead + "<Track a = 'x&quot;y\r\n' b=\"&#9;\"/>" + many + kTail, StreamAgainstWhole::Same},
        {"other children, texts and comments between the songs, end tags of other names",
         kHead + "<ProjectProperties><Creator>Q</Creator></ProjectProperties>text &amp; more<!-- c -->" + song("a") +
             "<![CDATA[x]]><Track><Name>n</x></y>" + kTail,
         StreamAgainstWhole::Same},
        {"every part of a song, values in pieces", kHead + kFullSong + song("b") + "<Track/>" + kTail,
         StreamAgainstWhole::Same},
        {"a root without songs", kHead + kTail, StreamAgainstWhole::Same},
        {"an empty root", "<QuillmarkProject version=\"2.0\"/>", StreamAgainstWhole::Same},
        {"what follows the root", kHead + many + kTail + "<!-- c --><x/>tail", StreamAgainstWhole::Same},
        {"cut off inside the last song", kHead + many + "<Track><Name>", StreamAgainstWhole::BothRefuse},
        {"no end tag for the root", kHead + many, StreamAgainstWhole::BothRefuse},
        {"an instruction inside a song", kHead + song("a<?x?>") + kTail, StreamAgainstWhole::BothRefuse},
        {"an instruction between the songs", kHead + many + "<?x?>" + kTail, StreamAgainstWhole::BothRefuse},
        {"an instruction after the root", kHead + many + kTail + "<?x?>", StreamAgainstWhole::BothRefuse},
        {"a document type", "<!DOCTYPE x [<!ENTITY e \"v\">]>" + kHead + many + kTail, StreamAgainstWhole::BothRefuse},
        {"nesting beyond the limit", kHead + many + "<Track>" + deep + kTail, StreamAgainstWhole::BothRefuse},
        {"a broken UTF-8 byte after the last song", kHead + many + kTail + "\xC3", StreamAgainstWhole::BothRefuse},
        {"a character reference to nothing", kHead + song("&#0;") + kTail, StreamAgainstWhole::BothRefuse},
        {"an attribute without a value", kHead + "<Track a>" + "</Track>" + kTail, StreamAgainstWhole::BothRefuse},
        {"a character that ends a tag name", kHead + "<Tr*ck/>" + kTail, StreamAgainstWhole::BothRefuse},
        {"an unterminated comment", kHead + many + "<!-- x" + kTail, StreamAgainstWhole::BothRefuse},
        {"text before the root", "x" + kHead + kTail, StreamAgainstWhole::BothRefuse},
        {"empty", "", StreamAgainstWhole::BothRefuse},
        // Read by the library in ways of its own that are not followed here.
        {"an undeclared named reference", kHead + song("&nbsp;") + kTail, StreamAgainstWhole::OnlyWholeReads},
        {"a repeated attribute", kHead + "<Track a=\"1\" a=\"2\"/>" + kTail, StreamAgainstWhole::OnlyWholeReads},
        // The library's parser looks for the end of such a reference in all that follows, far
        // beyond the tag or text that holds it.
        {"an undeclared reference in the root's start tag", "<QuillmarkProject version=\"1&\">" + song("&amp;") + kTail,
         StreamAgainstWhole::BothRefuse},
        {"an undeclared reference between the songs", kHead + "x & y" + song("a") + ";" + kTail,
         StreamAgainstWhole::OnlyWholeReads},
    };
    qm::test::TempFolder folder;
    for (const Case& c : cases)
        EXPECT_EQ(qm::test::compareStreamWithWholeParse(writeList(folder, c.text)), c.expected) << c.what;
}

// A song element that changed on disc after the file was opened is read again with every
// check: a broken one reads as missing, never as what the reader would have refused.
TEST(SongListStream, SongChangedAfterOpeningIsCheckedAgain)
{
    qm::test::TempFolder folder;
    const std::string text = kHead + song("a") + song("b") + kTail;
    const juce::File file = writeList(folder, text);
    Tavrel::SongListStream stream;
    ASSERT_TRUE(stream.open(file, "Track"));
    ASSERT_EQ(stream.childCount(), 2u);
    std::string changed = text;
    const size_t second = changed.rfind("<Name type=\"string\">b");
    changed.replace(second + 1, 4, "\xFF\xFF<?x");
    std::ofstream(folder.file("list.qmpl"), std::ios::binary | std::ios::in | std::ios::out) << changed;
    EXPECT_NE(qm::test::readChildElement(stream, 0), nullptr);
    EXPECT_EQ(qm::test::readChildElement(stream, 1), nullptr);
    EXPECT_EQ(qm::test::readChildElement(stream, 2), nullptr);
}

// The reader hands out one record per song element, in order, and the progress counts them.
TEST(SongListStream, ReaderGivesEverySongInOrder)
{
    qm::test::TempFolder folder;
    const juce::File file = writeList(folder, kHead + "<ProjectProperties/>" + song("one") + song("two") + kTail);
    Tavrel::TVSLReader reader(file);
    EXPECT_EQ(reader.getErrorText(), "");
    std::vector<juce::String> names;
    EXPECT_EQ(reader.getProgress(), 0.0);
    while (reader.hasNext())
    {
        std::unique_ptr<Tavrel::TrackInfo> record(reader.next());
        names.push_back(record->getTextField(Tavrel::TrackInfo::kSongName));
    }
    EXPECT_EQ(names, (std::vector<juce::String>{"one", "two"}));
    EXPECT_EQ(reader.getProgress(), 1.0);
}
