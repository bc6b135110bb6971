#include "JsonText.h"

#include "PrintableText.h"

namespace
{
constexpr const char* newLine = "\r\n";

// Takes one UTF-16 unit, at most 0xffff: the padding sets only a minimum width, so a larger value
// would give more than the four digits JSON reads.
void writeUnit (juce::MemoryOutputStream& out, juce::uint32 unit)
{
    out << "\\u" << juce::String::toHexString ((int) unit).paddedLeft ('0', 4);
}

void writeCharacter (juce::MemoryOutputStream& out, juce::uint32 c)
{
    switch (c)
    {
        case '"':   out << "\\\""; break;
        case '\\':  out << "\\\\"; break;
        case '\b':  out << "\\b";  break;
        case '\f':  out << "\\f";  break;
        case '\t':  out << "\\t";  break;
        case '\r':  out << "\\r";  break;
        case '\n':  out << "\\n";  break;
        default:
            if (c >= 0x20 && c < 0x7f)
            {
                out << (char) c;
            }
            else if (c >= 0x10000)
            {
                writeUnit (out, 0xd800 + ((c - 0x10000) >> 10));
                writeUnit (out, 0xdc00 + ((c - 0x10000) & 0x3ff));
            }
            else
            {
                writeUnit (out, c);
            }
    }
}

/** A lone surrogate or a byte that is not UTF-8 has no place in JSON: it is written as the text
    the lines show for it (\ud800, \xed), so that a strict parser reads the whole document.
*/
void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';
    PrintableText::read (text, [&out] (juce::juce_wchar c) { writeCharacter (out, (juce::uint32) c); },
                         [&out] (const juce::String& shown)
                         {
                             for (const auto c : shown)
                                 writeCharacter (out, (juce::uint32) c);
                         });
    out << '"';
}

// Calls itself for nested values, so a value must not contain itself.
void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        out << "null";
    else if (value.isBool())
        out << (static_cast<bool> (value) ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        out << juce::String ((juce::int64) value);
    else if (const auto* array = value.getArray())
    {
        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            out << (i > 0 ? ", " : "");
            writeValue (out, array->getReference (i));
        }
        out << ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << '{';
        const auto& properties = object->getProperties();
        for (int p = 0; p < properties.size(); ++p)
        {
            out << (p > 0 ? ", " : "");
            writeString (out, properties.getName (p).toString());
            out << ": ";
            writeValue (out, properties.getValueAt (p));
        }
        out << '}';
    }
    else
    {
        // Only strings may be left by now; a double would fail this assertion.
        jassert (value.isString());
        writeString (out, value.toString());
    }
}
} // namespace

juce::String JsonText::write (const juce::Array<juce::var>& objects)
{
    juce::MemoryOutputStream out;
    out << '[';
    if (! objects.isEmpty())
        out << newLine;
    for (int i = 0; i < objects.size(); ++i)
    {
        out << "  {" << newLine;
        auto* object = objects.getReference (i).getDynamicObject();
        // Every element must hold an object, as the pointer is used right below.
        jassert (object != nullptr);
        const auto& properties = object->getProperties();
        for (int p = 0; p < properties.size(); ++p)
        {
            out << "    ";
            writeString (out, properties.getName (p).toString());
            out << ": ";
            writeValue (out, properties.getValueAt (p));
            out << (p < properties.size() - 1 ? "," : "") << newLine;
        }
        out << "  }" << (i < objects.size() - 1 ? "," : "") << newLine;
    }
    out << ']';
    return out.toUTF8();
}
