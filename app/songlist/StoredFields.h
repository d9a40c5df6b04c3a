#pragma once

#include <juce_core/juce_core.h>

#include <span>

namespace Tavrel
{
class TrackInfo;

// One value of a song record that the song-list file stores, the only place
// it is described: where its element sits in a "Track" element, its type,
// the record's member that holds it, what a missing element reads as and,
// for a control value, its target and the rule by which the record's setter
// stores it. The record's copy, its control getters and setters, the file's
// writer and its reader all walk the table; a new stored value is one row.
// The song tree, the picture and the marks have structures of their own and
// are not rows.
struct StoredField
{
    enum class Type
    {
        Text,    // "string"
        Integer, // "integer", "%d"
        Float,   // "float", "%f"
        Boolean, // "boolean", "true" or "false"
    };
    // How a text read from the file is stored.
    enum class TextRule
    {
        // Through the record's text setter (full-width forms folded).
        Folded,
        // As the file holds it (the date and time parts are not filtered).
        AsStored,
        // Upper case (the format name is written in lower case).
        UpperCase,
    };

    // The child of "Track" that holds the value, or the container of it; a
    // missing group is an error with `missingGroup`'s message.
    const char* group;
    // The container inside the group, or null. A missing container leaves
    // the values in it as they were.
    const char* container;
    // The element inside the group or container; null when the group itself
    // holds the value.
    const char* element;
    Type type;

    // The member: a text field number, or one of the pointers that suits the
    // type.
    int textField = -1;
    juce::String TrackInfo::*text = nullptr;
    int TrackInfo::*integer = nullptr;
    float TrackInfo::*real = nullptr;
    bool TrackInfo::*boolean = nullptr;
    TextRule textRule = TextRule::Folded;
    // What a missing Boolean reads as (a missing number reads as 0, a missing
    // text as empty).
    bool missingBoolean = false;

    // The control target (TrackInfo::ControlTarget), or -1. A control's
    // setter stores the value through its rule.
    int control = -1;
    float (*roundFloat)(float) = nullptr;
    int (*limitInt)(int) = nullptr;
};

// The rows in the order of the file's elements.
std::span<const StoredField> storedFields();

// The message of a missing group ("Text data tag not found." and the like).
const char* missingGroup(const char* group);

// The row of a control target of the type; null when there is none.
const StoredField* controlField(int target, StoredField::Type type);

// Copies every stored value of a row from one record to another.
void copyStoredFields(TrackInfo& to, const TrackInfo& from);
} // namespace Tavrel
