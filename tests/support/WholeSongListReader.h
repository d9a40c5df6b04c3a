#pragma once

// The whole-document reading of a song-list file: the document parsed at once
// into the XML library's tree, and a record filled from one of its "Track"
// elements. The program reads song lists one song element at a time
// (SongListStream); this is the oracle its reading is checked against, the
// way the file was read before. Header only, so that the fuzz targets, which
// build without the shared test library, use it too.

#include <juce_core/juce_core.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/XmlSafety.h"
#include "app/songlist/SongListFile.h"
#include "app/songlist/SongListStream.h"
#include "app/songlist/TrackInfo.h"
#include "platform/files/RegularFileRead.h"
#include "platform/text/Utf8Text.h"

namespace qm::test
{
// Parses the file as an XML document and returns its root element; null when
// the file cannot be read, is not valid UTF-8, holds a document type
// declaration or entity definitions, nests elements deeper than any song list
// does, or does not parse.
inline std::unique_ptr<juce::XmlElement> loadSongListDocument(const juce::File& file)
{
    using namespace Tavrel::SongListXml;
    // Regular files only: a FIFO or a device named as the list would block or
    // never end.
    std::string bytes;
    if (qm::platform::readRegularFile(file.getFullPathName().toStdString(), kMaxDocumentSize, bytes) !=
        qm::platform::RegularFileReadResult::Ok)
        return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t size = bytes.size();
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    {
        data += 3;
        size -= 3;
    }
    if (size == 0 || !qm::platform::isValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size)))
        return nullptr;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (!qm::hasSafeXmlStructure(raw, kMaxNesting))
        return nullptr;

    juce::XmlDocument document(juce::String::fromUTF8(raw.data(), static_cast<int>(raw.size())));
    // Texts of blanks only (a title of one space, a lone CR) are texts too.
    document.setEmptyTextElementsIgnored(false);
    return document.getDocumentElement();
}

// The library's element as the song-list stream's nodes, which the program's
// record reader reads; the nodes point into the tree's own storage.
class SongListNodeTree
{
public:
    explicit SongListNodeTree(const juce::XmlElement& element) { m_root = add(element); }
    SongListNodeTree(const SongListNodeTree&) = delete;
    SongListNodeTree& operator=(const SongListNodeTree&) = delete;

    const Tavrel::SongListStream::Node& root() const { return *m_root; }

private:
    using Node = Tavrel::SongListStream::Node;
    using Attribute = Tavrel::SongListStream::Attribute;

    std::string_view keep(const juce::String& text) { return m_texts.emplace_back(text.toStdString()); }

    Node* add(const juce::XmlElement& element)
    {
        Node& node = m_nodes.emplace_back();
        if (element.isTextElement())
        {
            node.text = keep(element.getText());
            return &node;
        }
        node.name = keep(element.getTagName());
        auto& attributes = m_attributes.emplace_back();
        for (int i = 0; i < element.getNumAttributes(); ++i)
            attributes.push_back({keep(element.getAttributeName(i)), keep(element.getAttributeValue(i))});
        node.attributes = attributes;
        const Node** next = &node.firstChild;
        for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            Node* made = add(*child);
            *next = made;
            next = &made->nextSibling;
        }
        return &node;
    }

    // Deques keep their elements in place as they grow.
    std::deque<std::string> m_texts;
    std::deque<std::vector<Attribute>> m_attributes;
    std::deque<Node> m_nodes;
    const Node* m_root = nullptr;
};

// Fills an empty record from one "Track" element of the whole document, by
// the program's reader (see Tavrel::readTrackElement).
inline bool readTrackElement(Tavrel::TrackInfo& record, const juce::XmlElement& element, const juce::File& folder,
                             juce::String& errorText)
{
    const SongListNodeTree tree(element);
    return Tavrel::readTrackElement(record, tree.root(), folder, errorText);
}

// Child `index` of the stream as the library's element; null when the stream
// refuses it.
inline std::unique_ptr<juce::XmlElement> readChildElement(Tavrel::SongListStream& stream, size_t index)
{
    Tavrel::SongListStream::Element read;
    if (!stream.readChild(index, read))
        return nullptr;
    struct Convert
    {
        static std::unique_ptr<juce::XmlElement> element(const Tavrel::SongListStream::Node& node)
        {
            auto made = std::make_unique<juce::XmlElement>(text(node.name));
            for (const auto& attribute : node.attributes)
                made->setAttribute(juce::Identifier(text(attribute.name)), text(attribute.value));
            for (const auto* child = node.firstChild; child != nullptr; child = child->nextSibling)
            {
                if (child->isText())
                    made->addChildElement(juce::XmlElement::createTextElement(text(child->text)));
                else
                    made->addChildElement(element(*child).release());
            }
            return made;
        }
        static juce::String text(std::string_view bytes)
        {
            return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
        }
    };
    return Convert::element(read.root());
}
} // namespace qm::test
