#include "app/songlist/SongListFile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "app/core/TextFormatting.h"
#include "app/core/WideText.h"
#include "app/songlist/RelativePath.h"
#include "app/songlist/StoredFields.h"
#include "app/songlist/TrackInfo.h"
#include "platform/cd/CdDriveRegistry.h"
#include "platform/files/FileSafety.h"
#include "platform/text/Utf8Text.h"

namespace Tavrel
{
namespace
{
using Node = SongListStream::Node;

bool isNamed(const Node& node, const char* name)
{
    return node.name == std::string_view(name);
}

// Every text inside the node, in order, as the XML library's element gives it.
void appendAllSubText(const Node& node, std::string& out)
{
    if (node.isText())
        out.append(node.text);
    for (const Node* child = node.firstChild; child != nullptr; child = child->nextSibling)
        appendAllSubText(*child, out);
}

// The texts are taken without a copy where there is only one.
std::string_view allSubTextBytes(const Node& node, std::string& joined)
{
    const Node* single = &node;
    while (!single->isText() && single->firstChild != nullptr && single->firstChild->nextSibling == nullptr)
        single = single->firstChild;
    if (single->isText())
        return single->text;
    joined.clear();
    appendAllSubText(*single, joined);
    return joined;
}

juce::String allSubText(const Node& node)
{
    std::string joined;
    const std::string_view text = allSubTextBytes(node, joined);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

bool allSubTextIsValidUtf8(const Node& node)
{
    std::string joined;
    return qm::platform::isValidUtf8(allSubTextBytes(node, joined));
}

juce::String attribute(const Node& node, const char* name)
{
    for (const auto& a : node.attributes)
        if (a.name == std::string_view(name))
            return juce::String::fromUTF8(a.value.data(), static_cast<int>(a.value.size()));
    return {};
}

const Node* findChildOf(const Node& node, const char* name)
{
    for (const Node* child = node.firstChild; child != nullptr; child = child->nextSibling)
        if (isNamed(*child, name))
            return child;
    return nullptr;
}

int64_t childInt64Of(const Node& node, const char* name)
{
    const Node* child = findChildOf(node, name);
    return child != nullptr ? SongListXml::parseInt64(allSubText(*child)) : 0;
}

int saturatedInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

namespace SongListXml
{
const juce::XmlElement* findChild(const juce::XmlElement& element, juce::StringRef name)
{
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName() == name)
            return child;
    return nullptr;
}

int64_t parseInt64(const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    // Accumulated as a negative number so that the smallest value fits too.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    bool saturated = false;
    for (juce::juce_wchar c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const int digit = static_cast<int>(c - '0');
        if (saturated || value < (kMin + digit) / 10)
        {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative)
        return value;
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

double parseFloat(const juce::String& text)
{
    const std::string narrow = text.replaceCharacter(',', '.').toStdString();
    size_t start = 0;
    while (start < narrow.size() && (narrow[start] == ' ' || (narrow[start] >= '\t' && narrow[start] <= '\r')))
        ++start;
    // from_chars takes no plus sign.
    if (start < narrow.size() && narrow[start] == '+' && start + 1 < narrow.size() && narrow[start + 1] != '-')
        ++start;
    double value = 0.0;
    const auto result =
        std::from_chars(narrow.data() + start, narrow.data() + narrow.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return 0.0;
    return value;
}

int childInt(const juce::XmlElement& element, juce::StringRef name)
{
    return saturatedInt(childInt64(element, name));
}

int64_t childInt64(const juce::XmlElement& element, juce::StringRef name)
{
    const juce::XmlElement* child = findChild(element, name);
    return child != nullptr ? parseInt64(child->getAllSubText()) : 0;
}

double childFloat(const juce::XmlElement& element, juce::StringRef name, double missing)
{
    const juce::XmlElement* child = findChild(element, name);
    return child != nullptr ? parseFloat(child->getAllSubText()) : missing;
}

std::unique_ptr<juce::XmlElement> createValueElement(juce::StringRef name, juce::StringRef type,
                                                     const juce::String& text)
{
    auto element = std::make_unique<juce::XmlElement>(juce::String(name));
    element->setAttribute("type", juce::String(type));
    element->addTextElement(text);
    return element;
}

juce::String formatInt(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

juce::String formatFixed(double value)
{
    // Room for the longest double in fixed notation.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

juce::String formatShortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 9);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}
} // namespace SongListXml

namespace
{
using namespace SongListXml;

constexpr const char* kRootName = "QuillmarkProject";

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Format names are ASCII; converting them through the locale's case tables
// would turn "AIFF" into something else under a Turkish locale.
juce::String asciiCase(const juce::String& text, bool upper)
{
    std::string narrow = text.toStdString();
    for (char& c : narrow)
    {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return juce::String::fromUTF8(narrow.c_str(), static_cast<int>(narrow.size()));
}

void addValue(juce::XmlElement& parent, const char* name, const char* type, const juce::String& text)
{
    parent.addChildElement(createValueElement(name, type, text).release());
}

// A text element without a type word.
void addText(juce::XmlElement& parent, const char* name, const juce::String& text)
{
    parent.createNewChildElement(name)->addTextElement(text);
}

juce::XmlElement* addContainer(juce::XmlElement& parent, const char* name)
{
    return parent.createNewChildElement(name);
}

juce::String boolText(bool value)
{
    return value ? "true" : "false";
}

void addPathPair(juce::XmlElement& parent, const juce::String& path, const juce::String& folder)
{
    auto absolute = createValueElement("FilePath", "string", path);
    absolute->setAttribute("option", "absolute");
    parent.addChildElement(absolute.release());
    // The relative form is stored only when it leads back to this very text:
    // a path that is not absolute (kept from a damaged or foreign list) has
    // none, and one with redundant parts ("//", "/./") would come back
    // changed, so the stored text is kept alone.
    juce::String relativeText;
    if (juce::File::isAbsolutePath(path))
    {
        relativeText = makeRelativePath(path, folder);
        if (resolveRelativePath(relativeText, juce::File(folder)) != path)
            relativeText = {};
    }
    auto relative = createValueElement("FilePath", "string", relativeText);
    relative->setAttribute("option", "relative");
    parent.addChildElement(relative.release());
}

std::unique_ptr<juce::XmlElement> fileElement(const CPlaylistFile& file, const juce::String& folder)
{
    auto element = std::make_unique<juce::XmlElement>("File");
    addPathPair(*element, toJuceString(file.GetPath()), folder);
    addValue(*element, "StartSample", "integer", formatInt(file.GetStart()));
    addValue(*element, "StopSample", "integer", formatInt(file.GetEnd()));
    // Stored as a signed 32-bit number with the id's bits.
    addValue(*element, "MediaUniqueID", "integer", formatInt(static_cast<int32_t>(file.GetMediaUniqueId())));
    return element;
}

const char* typeWord(StoredField::Type type)
{
    switch (type)
    {
    case StoredField::Type::Integer:
        return "integer";
    case StoredField::Type::Float:
        return "float";
    case StoredField::Type::Boolean:
        return "boolean";
    case StoredField::Type::Text:
        break;
    }
    return "string";
}

juce::String storedText(const TrackInfo& record, const StoredField& field)
{
    switch (field.type)
    {
    case StoredField::Type::Integer:
        return formatInt(record.*field.integer);
    case StoredField::Type::Float:
        return formatFixed(record.*field.real);
    case StoredField::Type::Boolean:
        return boolText(record.*field.boolean);
    case StoredField::Type::Text:
        break;
    }
    const juce::String& text = field.textField >= 0 ? record.text[field.textField] : record.*field.text;
    return field.textRule == StoredField::TextRule::UpperCase ? asciiCase(text, false) : text;
}

// The stored values, group by group and container by container in the
// table's order; every value is written, also an empty one.
void addStoredFields(juce::XmlElement& track, const TrackInfo& record)
{
    const char* groupName = nullptr;
    juce::XmlElement* group = nullptr;
    const char* containerName = nullptr;
    juce::XmlElement* container = nullptr;
    for (const StoredField& field : storedFields())
    {
        const juce::String text = storedText(record, field);
        if (field.element == nullptr)
        {
            addValue(track, field.group, typeWord(field.type), text);
            groupName = nullptr;
            continue;
        }
        if (groupName == nullptr || std::strcmp(groupName, field.group) != 0)
        {
            groupName = field.group;
            group = addContainer(track, field.group);
            containerName = nullptr;
        }
        juce::XmlElement* parent = group;
        if (field.container == nullptr)
            containerName = nullptr;
        else
        {
            if (containerName == nullptr || std::strcmp(containerName, field.container) != 0)
            {
                containerName = field.container;
                container = addContainer(*group, field.container);
            }
            parent = container;
        }
        addValue(*parent, field.element, typeWord(field.type), text);
    }
}

void addTrackElement(juce::XmlElement& root, const TrackInfo& record, const juce::String& folder)
{
    auto* track = addContainer(root, "Track");
    addStoredFields(*track, record);

    auto* fileInfo = addContainer(*track, "FileInfo");
    const CPlaylistSong& song = *record.song;
    bool everySectionHasOneTrack = song.GetSectionCount() > 0;
    for (int s = 0; s < song.GetSectionCount(); ++s)
    {
        const CPlaylistSection* section = song.GetSection(s);
        auto* sectionElement = addContainer(*fileInfo, "Section");
        everySectionHasOneTrack = everySectionHasOneTrack && section->GetTrackCount() == 1;
        for (int t = 0; t < section->GetTrackCount(); ++t)
        {
            const CPlaylistTrack* songTrack = section->GetTrack(t);
            auto* trackElement = addContainer(*sectionElement, "Track");
            for (int f = 0; f < songTrack->GetFileCount(); ++f)
                trackElement->addChildElement(fileElement(*songTrack->GetFile(f), folder).release());
        }
    }
    // Flat copies of the files when the song is a plain chain of files.
    if (everySectionHasOneTrack)
    {
        for (int s = 0; s < song.GetSectionCount(); ++s)
        {
            const CPlaylistTrack* only = song.GetSection(s)->GetTrack(0);
            for (int f = 0; f < only->GetFileCount(); ++f)
                fileInfo->addChildElement(fileElement(*only->GetFile(f), folder).release());
        }
    }
    auto* picture = addContainer(*fileInfo, "Picture");
    if (record.picturePath.isNotEmpty())
        addPathPair(*picture, record.picturePath, folder);

    auto* marker = addContainer(*track, "Marker");
    for (int i = 0; i < record.markers->GetCount(); ++i)
        addValue(*addContainer(*marker, "Mark"), "Time", "float", formatShortest(record.markers->GetAt(i)));
}

// The element and its children as XML text, laid out as the XML library lays
// out a document (two spaces a level, CR LF between elements, attributes
// wrapped after 60 characters), except that a carriage return inside a text
// is written as a character reference: a raw one would come back as a line
// feed, since XML readers fold CR and CR LF into LF.
void escapeText(juce::MemoryOutputStream& out, const juce::String& text, bool inAttribute)
{
    // XML readers drop a text of nothing but raw blanks and line feeds as
    // layout; as character references it is kept.
    const bool blankOnly = !inAttribute && text.isNotEmpty() && text.containsOnly(" \n");
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = static_cast<uint32_t>(p.getAndAdvance());
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           (c < 128 && std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\").find(static_cast<char>(c)) !=
                                           std::string_view::npos);
        if (plain && !(blankOnly && c == ' '))
            out.writeByte(static_cast<char>(c));
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if (c == '\n' && !inAttribute && !blankOnly)
            out.writeByte('\n');
        else
            out << "&#" << static_cast<int>(c) << ';';
    }
}

void writeElement(juce::MemoryOutputStream& out, const juce::XmlElement& element, int indent)
{
    constexpr int kLineWrap = 60;
    out.writeRepeatedByte(' ', static_cast<size_t>(indent));
    out.writeByte('<');
    out << element.getTagName();
    int lineLength = 0;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (lineLength > kLineWrap)
        {
            out << "\r\n";
            out.writeRepeatedByte(' ', static_cast<size_t>(indent + element.getTagName().length() + 1));
            lineLength = 0;
        }
        const auto start = out.getPosition();
        out.writeByte(' ');
        out << element.getAttributeName(i) << "=\"";
        escapeText(out, element.getAttributeValue(i), true);
        out.writeByte('"');
        lineLength += static_cast<int>(out.getPosition() - start);
    }
    if (element.getFirstChildElement() == nullptr)
    {
        out << "/>";
        return;
    }
    out.writeByte('>');
    bool lastWasText = false;
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            escapeText(out, child->getText(), false);
            lastWasText = true;
            continue;
        }
        if (!lastWasText)
            out << "\r\n";
        writeElement(out, *child, lastWasText ? 0 : indent + 2);
        lastWasText = false;
    }
    if (!lastWasText)
    {
        out << "\r\n";
        out.writeRepeatedByte(' ', static_cast<size_t>(indent));
    }
    out << "</" << element.getTagName() << '>';
}

// Room kept ahead of the text before each song: far more than a song's text
// takes, so the stream seldom has to grow the block itself.
constexpr size_t kSongRoomAhead = 256 * 1024;

// Writes the document one song at a time: only one song's elements exist at
// a time, so memory and time grow linearly with the list (an element's child
// list is walked on every append, which made a whole-list tree quadratic).
void writeDocument(juce::MemoryOutputStream& out, const std::vector<TrackInfo*>& tracks, const juce::String& folder)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    out << "<" << kRootName << " version=\"1.0.0.0\">";

    juce::XmlElement properties("ProjectProperties");
    addText(properties, "Creator", "QUILLMARK");
    const juce::Time date = juce::Time::getCurrentTime();
    addText(properties, "SaveDate",
            juce::String(date.getDayOfMonth()) + " " + kMonths[date.getMonth()] + " " + juce::String(date.getYear()));
    addText(properties, "SaveTime",
            juce::String(date.getHours()) + ":" + juce::String(date.getMinutes()).paddedLeft('0', 2) + ":" +
                juce::String(date.getSeconds()).paddedLeft('0', 2));
    out << "\r\n";
    writeElement(out, properties, 2);

    // The stream grows its block by at most 1 MiB at a time, which copies a
    // large list's text over and over; the room is doubled here instead.
    size_t room = 0;
    for (const TrackInfo* record : tracks)
    {
        if (record == nullptr)
            continue;
        if (const size_t used = out.getDataSize(); used + kSongRoomAhead > room)
        {
            room = std::max(room * 2, used + kSongRoomAhead * 2);
            out.preallocate(room);
        }
        juce::XmlElement holder("holder");
        addTrackElement(holder, *record, folder);
        out << "\r\n";
        writeElement(out, *holder.getFirstChildElement(), 2);
    }
    out << "\r\n</" << kRootName << ">\r\n";
}

bool writeDocumentText(const juce::MemoryOutputStream& text, const std::string& target,
                       qm::platform::LinkHandling links)
{
    if (links == qm::platform::LinkHandling::Refuse && !qm::platform::isOwnRegularFileOrMissing(target))
        return false;
    // A save that was killed leaves its sibling behind; it goes now.
    qm::platform::removeLeftoverSiblings(target);
    return qm::platform::replaceFile(target, text.getData(), text.getDataSize(), links) ==
           qm::platform::ReplaceResult::Ok;
}

bool existsAsAnything(const juce::String& path, bool mayBeDrive)
{
    if (path.isEmpty())
        return false;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(path.toStdString()), error))
        return true;
    // Disc images are drives with names that are no file of their own.
    return mayBeDrive && qm::platform::CdDriveRegistry::Instance().IsDrive(path.toStdString());
}

bool existsAsFile(const juce::String& path)
{
    if (path.isEmpty())
        return false;
    std::error_code error;
    const std::filesystem::path p(path.toStdString());
    return std::filesystem::exists(p, error) && !std::filesystem::is_directory(p, error);
}

struct PathCandidates
{
    juce::String relative;
    juce::String absolute;
};

PathCandidates readPathCandidates(const Node& element, const juce::File& folder)
{
    PathCandidates candidates;
    for (const auto* child = element.firstChild; child != nullptr; child = child->nextSibling)
    {
        // A stored name that is not valid text names no file.
        if (!isNamed(*child, "FilePath") || !allSubTextIsValidUtf8(*child))
            continue;
        const juce::String option = attribute(*child, "option");
        if (option == "relative")
            candidates.relative = resolveRelativePath(allSubText(*child), folder);
        else if (option == "absolute")
            candidates.absolute = allSubText(*child);
    }
    // A relative name joined to a list's folder whose own name is not valid
    // text is no name either: cut short at a decoded NUL it would lead to
    // another file.
    if (!isValidText(candidates.relative))
        candidates.relative = {};
    return candidates;
}

// Fills a file segment; false when neither stored path leads to the source.
bool readFileElement(CPlaylistFile& file, const Node& element, const juce::File& folder, bool isCd)
{
    const PathCandidates candidates = readPathCandidates(element, folder);
    bool found = true;
    juce::String path;
    if (existsAsAnything(candidates.relative, isCd))
        path = candidates.relative;
    else if (existsAsAnything(candidates.absolute, isCd))
        path = candidates.absolute;
    else
    {
        // Keep a path that can be fixed later: the relative one, or the
        // absolute one when that is all the entry holds.
        path = candidates.relative.isNotEmpty() ? candidates.relative : candidates.absolute;
        found = false;
    }
    std::u16string wide;
    if (!toEnginePath(path, wide))
        found = false;
    file.SetPath(wide);
    file.SetStart(childInt64Of(element, "StartSample"));
    file.SetEnd(childInt64Of(element, "StopSample"));
    // Written as a signed 32-bit number; an unsigned text keeps its bits too.
    file.SetMediaUniqueId(static_cast<uint32_t>(static_cast<uint64_t>(childInt64Of(element, "MediaUniqueID"))));
    return found;
}

void readFileInfo(TrackInfo& record, const Node& fileInfo, const juce::File& folder)
{
    record.song->Clear();
    record.readable = true;
    const bool isCd = record.formatName == "CD";

    auto readFiles = [&](const Node& parent, CPlaylistTrack& track) {
        for (const auto* child = parent.firstChild; child != nullptr; child = child->nextSibling)
            if (isNamed(*child, "File") && !readFileElement(*track.AddFile(), *child, folder, isCd))
                record.readable = false;
    };

    if (findChildOf(fileInfo, "Section") != nullptr)
    {
        for (const auto* sectionElement = fileInfo.firstChild; sectionElement != nullptr;
             sectionElement = sectionElement->nextSibling)
        {
            if (!isNamed(*sectionElement, "Section"))
                continue;
            CPlaylistSection* section = record.song->AddSection();
            for (const auto* trackElement = sectionElement->firstChild; trackElement != nullptr;
                 trackElement = trackElement->nextSibling)
                if (isNamed(*trackElement, "Track"))
                    readFiles(*trackElement, *section->AddTrack());
        }
    }
    else
    {
        readFiles(fileInfo, *record.song->AddSection()->AddTrack());
    }
    // A song without a single file has nothing to play.
    std::vector<CPlaylistFile*> files;
    record.getSourceFiles(files);
    if (files.empty())
        record.readable = false;

    if (const auto* picture = findChildOf(fileInfo, "Picture"))
    {
        const PathCandidates candidates = readPathCandidates(*picture, folder);
        if (candidates.relative.isEmpty() && candidates.absolute.isEmpty())
            record.picturePath = {};
        else if (existsAsFile(candidates.relative))
            record.picturePath = candidates.relative;
        else if (existsAsFile(candidates.absolute))
            record.picturePath = candidates.absolute;
        else
            record.picturePath = candidates.relative.isNotEmpty() ? candidates.relative : candidates.absolute;
        return;
    }

    // Without a picture entry, a first file that can carry a picture is the
    // picture's source.
    const CPlaylistSection* first = record.song->GetSection(0);
    const CPlaylistTrack* firstTrack = first != nullptr ? first->GetTrack(0) : nullptr;
    const CPlaylistFile* firstFile = firstTrack != nullptr ? firstTrack->GetFile(0) : nullptr;
    if (firstFile == nullptr)
        return;
    const juce::String path = toJuceString(firstFile->GetPath());
    const juce::String name = path.fromLastOccurrenceOf("/", false, false);
    if (!name.containsChar('.'))
        return;
    const juce::String extension = name.fromLastOccurrenceOf(".", false, false);
    if (getExtensionsForFileType(true).contains(extension, true))
        record.picturePath = path;
}

} // namespace

bool writeSongListFile(const std::vector<TrackInfo*>& tracks, const juce::File& target,
                       qm::platform::LinkHandling links)
{
    if (target.getFullPathName().isEmpty())
        return false;
    juce::MemoryOutputStream text;
    writeDocument(text, tracks, target.getParentDirectory().getFullPathName());
    // What the reader would refuse is never written: the old file stays.
    if (text.getDataSize() > kMaxDocumentSize)
        return false;
    // Written from the stream's own block: a copy of a large list's text
    // took as long as writing it.
    return writeDocumentText(text, target.getFullPathName().toStdString(), links);
}

namespace
{
// A stored value's element, or null when it is missing; `groupMissing` is
// set when the group itself is, `containerMissing` when its container is.
const Node* storedElement(const Node& track, const StoredField& field, bool& groupMissing, bool& containerMissing)
{
    groupMissing = false;
    containerMissing = false;
    const Node* group = findChildOf(track, field.group);
    if (group == nullptr)
    {
        groupMissing = true;
        return nullptr;
    }
    if (field.element == nullptr)
        return group;
    const Node* parent = group;
    if (field.container != nullptr)
    {
        parent = findChildOf(*group, field.container);
        if (parent == nullptr)
        {
            containerMissing = true;
            return nullptr;
        }
    }
    return findChildOf(*parent, field.element);
}

// Stores what the file holds for one row; a missing element gives the row's
// missing value. Control values are taken as stored, without their rules.
void readStoredField(TrackInfo& record, const StoredField& field, const Node* element)
{
    switch (field.type)
    {
    case StoredField::Type::Text: {
        const juce::String text = element != nullptr ? allSubText(*element) : juce::String();
        if (field.textRule == StoredField::TextRule::Folded)
            record.setTextField(text, field.textField, false);
        else if (field.textRule == StoredField::TextRule::UpperCase)
            record.*field.text = asciiCase(text, true);
        else if (field.textField >= 0)
            record.text[field.textField] = text;
        else
            record.*field.text = text;
        break;
    }
    case StoredField::Type::Integer:
        record.*field.integer = saturatedInt(element != nullptr ? parseInt64(allSubText(*element)) : 0);
        break;
    case StoredField::Type::Float:
        record.*field.real = static_cast<float>(element != nullptr ? parseFloat(allSubText(*element)) : 0.0);
        break;
    case StoredField::Type::Boolean:
        record.*field.boolean = element != nullptr ? allSubText(*element) == "true" : field.missingBoolean;
        break;
    }
}

bool readTrackNode(TrackInfo& record, const Node& element, const juce::File& folder, juce::String& errorText)
{
    errorText = {};
    if (!isNamed(element, "Track"))
        return false;
    bool complete = true;
    auto fail = [&](const char* message) {
        errorText = message;
        complete = false;
    };

    for (const StoredField& field : storedFields())
    {
        bool groupMissing = false;
        bool containerMissing = false;
        const Node* value = storedElement(element, field, groupMissing, containerMissing);
        if (groupMissing)
            fail(missingGroup(field.group));
        else if (!containerMissing)
            readStoredField(record, field, value);
    }

    if (const auto* fileInfo = findChildOf(element, "FileInfo"))
        readFileInfo(record, *fileInfo, folder);
    else
        fail("File info tag not found.");

    if (const auto* marker = findChildOf(element, "Marker"))
    {
        for (const Node* mark = marker->firstChild; mark != nullptr; mark = mark->nextSibling)
        {
            if (!isNamed(*mark, "Mark"))
                continue;
            const Node* timeElement = findChildOf(*mark, "Time");
            const juce::String time = timeElement != nullptr ? allSubText(*timeElement) : juce::String();
            if (time.isNotEmpty())
                record.markers->Add(parseFloat(time));
        }
    }

    record.dataSpecStale = true;
    return complete;
}
} // namespace

bool readTrackElement(TrackInfo& record, const SongListStream::Node& element, const juce::File& folder,
                      juce::String& errorText)
{
    return readTrackNode(record, element, folder, errorText);
}
} // namespace Tavrel
