#include "core/tuning/TomlEscape.h"
#include "core/tuning/TomlReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session::config;

TEST (TomlEscape, EveryByteTakesItsMeasuredLengthAndReadsBackInEachForm)
{
    const TomlEscapeForm forms[] = { {}, { .escapeTab = true, .lowerCaseHex = true } };
    for (const TomlEscapeForm form : forms)
        for (int b = 0; b < 256; ++b)
        {
            const auto byte = static_cast<unsigned char> (b);
            std::string written;
            appendTomlEscape (written, byte, form);
            EXPECT_EQ (tomlEscapedLength (byte, form), written.size()) << b;
            if (b >= 0x80)
            {
                // Alone it is no UTF-8 for a reader to take; the caller checks the bytes around it.
                EXPECT_EQ (written, std::string (1, static_cast<char> (byte))) << b;
                continue;
            }
            // The same spelling as a quoted key and as a string value reads back as the byte.
            std::string document;
            appendTomlString (document, std::string (1, static_cast<char> (byte)), form);
            document += " = " + document + "\n";
            const TomlResult r = TomlReader::readDocument (document, 0);
            ASSERT_TRUE (r.ok()) << b << " refused with code " << r.error.code;
            ASSERT_EQ (r.tree->entries.size(), 1u);
            EXPECT_EQ (r.tree->entries[0].key, std::string (1, static_cast<char> (byte))) << b;
            EXPECT_EQ (r.tree->entries[0].value.text, std::string (1, static_cast<char> (byte))) << b;
        }
}
