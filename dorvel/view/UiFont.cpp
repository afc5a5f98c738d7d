#include "dorvel/view/UiFont.h"

#include "dorvel/view/Theme.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace tamblet::dorvel
{
std::atomic<float> uiTracking { 0.0f };

namespace
{
/** The typefaces `uiFont` draws in, set once at start-up and read from any thread. */
struct UiTypefaces
{
    std::mutex lock;
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
};

UiTypefaces& uiTypefaces()
{
    static UiTypefaces faces;
    return faces;
}

/** Lets the typefaces go when JUCE shuts down, with its own typefaces, rather than after JUCE's
    leak checks have run at the process's end. */
struct UiTypefacesRelease final : juce::DeletedAtShutdown
{
    ~UiTypefacesRelease() override
    {
        auto& faces = uiTypefaces();
        const std::scoped_lock guard (faces.lock);
        faces.regular = nullptr;
        faces.bold = nullptr;
    }
};

std::uint32_t bigEndian16 (const unsigned char* p) { return (std::uint32_t (p[0]) << 8) | p[1]; }

std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (bigEndian16 (p) << 16) | bigEndian16 (p + 2);
}

/** Whether a 'cmap' table of `length` bytes at `table` holds a Unicode encoding record, the one
    JUCE selects; without it JUCE falls back to the face's first character map, which may not
    exist. */
bool hasUnicodeMap (const unsigned char* table, std::size_t length)
{
    if (length < 4)
        return false;
    const std::size_t records = bigEndian16 (table + 2);
    if (4 + records * 8 > length)
        return false;
    for (std::size_t i = 0; i < records; ++i)
    {
        const auto* record = table + 4 + i * 8;
        const auto platform = bigEndian16 (record);
        const auto encoding = bigEndian16 (record + 2);
        const auto offset = bigEndian32 (record + 4);
        if ((platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) && offset < length)
            return true;
    }
    return false;
}

/** Whether the bytes are a font file whose table directory lies inside them, every table too,
    with the tables a face is opened and measured from. */
bool isWholeFontFile (const unsigned char* data, std::size_t size)
{
    if (data == nullptr || size < 12)
        return false;
    const std::string_view version (reinterpret_cast<const char*> (data), 4);
    if (version != "OTTO" && version != "true" && version != std::string_view ("\0\1\0\0", 4))
        return false;
    const std::size_t tables = bigEndian16 (data + 4);
    if (tables == 0 || 12 + tables * 16 > size)
        return false;

    constexpr std::array<std::string_view, 5> needed { "cmap", "head", "hhea", "maxp", "name" };
    std::array<bool, needed.size()> found {};
    for (std::size_t i = 0; i < tables; ++i)
    {
        const auto* record = data + 12 + i * 16;
        const std::string_view tag (reinterpret_cast<const char*> (record), 4);
        const std::uint64_t offset = bigEndian32 (record + 8);
        const std::uint64_t length = bigEndian32 (record + 12);
        if (offset + length > size)
            return false;
        for (std::size_t n = 0; n < needed.size(); ++n)
            if (tag == needed[n])
                found[n] = tag != "cmap" || hasUnicodeMap (data + offset, std::size_t (length));
    }
    for (const bool present : found)
        if (! present)
            return false;
    return true;
}
/** Whether `face` lacks `c`: it lays the character out as the glyph it draws for one no font
    has. */
bool lacks (juce::Typeface& face, juce::juce_wchar c, const juce::Path& missingGlyph)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path outline;
    return glyphs.isEmpty() || ! face.getOutlineForGlyph (glyphs.getFirst(), outline) || outline == missingGlyph;
}

/** The outline `face` draws for a character it lacks (its box), taken from a noncharacter. */
juce::Path missingGlyphOf (juce::Typeface& face)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (juce::juce_wchar (0x10ffff)), glyphs, offsets);
    juce::Path outline;
    if (! glyphs.isEmpty())
        face.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

/** A typeface that lays out and draws each run of characters its main typeface has from that one
    and each run it lacks from the fallback. Both are scaled to the same font height; the
    fallback's glyph numbers carry `fallbackGlyph` so that drawing knows whose they are. */
class FallbackTypeface final : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr mainFace, juce::Typeface::Ptr fallbackFace)
        : juce::Typeface (mainFace->getName(), mainFace->getStyle()),
          main (std::move (mainFace)),
          fallback (std::move (fallbackFace)),
          mainMissing (missingGlyphOf (*main)),
          fallbackMissing (missingGlyphOf (*fallback))
    {
    }

    float getAscent() const override { return main->getAscent(); }
    float getDescent() const override { return main->getDescent(); }
    float getHeightToPointsFactor() const override { return main->getHeightToPointsFactor(); }
    bool isHinted() const override { return main->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        // Whole runs go to one typeface, so that the main typeface's kerning inside a run stays.
        xOffsets.add (0.0f);
        float x = 0.0f;
        auto t = text.getCharPointer();
        while (! t.isEmpty())
        {
            const auto start = t;
            const bool fromFallback = drawnFromFallback (*t);
            while (! t.isEmpty() && drawnFromFallback (*t) == fromFallback)
                ++t;
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            (fromFallback ? fallback : main)->getGlyphPositions (juce::String (start, t), runGlyphs, runOffsets);
            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                const int glyph = runGlyphs[i];
                glyphs.add (fromFallback && glyph >= 0 ? glyph | fallbackGlyph : glyph);
                xOffsets.add (x + runOffsets[i + 1]);
            }
            x += runOffsets.getLast();
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        return isFallbacks (glyph) ? fallback->getOutlineForGlyph (glyph & ~fallbackGlyph, path)
                                   : main->getOutlineForGlyph (glyph, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        return isFallbacks (glyph) ? fallback->getEdgeTableForGlyph (glyph & ~fallbackGlyph, transform, fontHeight)
                                   : main->getEdgeTableForGlyph (glyph, transform, fontHeight);
    }

private:
    /** Above every Unicode scalar value, so no glyph number of the main typeface has it. */
    static constexpr int fallbackGlyph = 0x40000000;

    static bool isFallbacks (int glyph) noexcept { return glyph >= 0 && (glyph & fallbackGlyph) != 0; }

    bool drawnFromFallback (juce::juce_wchar c)
    {
        if (c < 0x80)
            return false;
        const std::scoped_lock guard (lock);
        const auto known = fromFallback.find (c);
        if (known != fromFallback.end())
            return known->second;
        const bool use = lacks (*main, c, mainMissing) && ! lacks (*fallback, c, fallbackMissing);
        fromFallback.emplace (c, use);
        return use;
    }

    juce::Typeface::Ptr main;
    juce::Typeface::Ptr fallback;
    juce::Path mainMissing;
    juce::Path fallbackMissing;
    std::mutex lock;
    std::unordered_map<juce::juce_wchar, bool> fromFallback;
};

const juce::String ellipsis = juce::String::charToString (juce::juce_wchar (0x2026));

/** The longest head of `text` that fits `width` in `font` followed by the ellipsis: whole words
    when at least one fits, else characters; the ellipsis alone, or nothing, when none fits. */
juce::String shortened (const juce::Font& font, const juce::String& text, float width)
{
    const juce::String whole = text.trimEnd();
    for (int end = whole.lastIndexOfChar (' '); end > 0; end = whole.substring (0, end).lastIndexOfChar (' '))
    {
        const juce::String head = whole.substring (0, end).trimEnd();
        if (head.isNotEmpty() && textWidthIn (font, head + ellipsis) <= width)
            return head + ellipsis;
    }
    for (int end = whole.length() - 1; end > 0; --end)
    {
        const juce::String head = whole.substring (0, end).trimEnd();
        if (head.isNotEmpty() && textWidthIn (font, head + ellipsis) <= width)
            return head + ellipsis;
    }
    return textWidthIn (font, ellipsis) <= width ? ellipsis : juce::String();
}
} // namespace

juce::Font uiFont (float height, int style)
{
    const int flags = style & (juce::Font::bold | juce::Font::italic);
    juce::Typeface::Ptr face;
    if ((flags & juce::Font::italic) == 0)
    {
        auto& faces = uiTypefaces();
        const std::scoped_lock guard (faces.lock);
        face = (flags & juce::Font::bold) != 0 && faces.bold != nullptr ? faces.bold : faces.regular;
    }

    // A font made from the typeface itself, not from its name: on Linux JUCE 7 finds names only
    // among the installed fonts, and the program's own typefaces are not installed.
    juce::Font font = face != nullptr ? juce::Font (face) : juce::Font (height, flags);
    font.setHeight (height);
    font.setExtraKerningFactor (uiTracking.load());
    return font;
}

float textWidthIn (const juce::Font& font, const juce::String& text)
{
    // Blanks are counted so that a label box fits a text that ends in a space.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getRight();
}

FittedLine fitLine (const juce::Font& font, const juce::String& text, float width)
{
    if (text.isEmpty() || textWidthIn (font, text) <= width)
        return { font, text };
    juce::Font small = font;
    if (font.getHeight() > smallerTextHeight)
    {
        small.setHeight (smallerTextHeight);
        if (textWidthIn (small, text) <= width)
            return { small, text };
    }
    return { small, shortened (small, text, width) };
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification)
{
    const juce::Font before = g.getCurrentFont();
    const auto fitted = fitLine (before, text, area.getWidth());
    g.setFont (fitted.font);
    g.drawText (fitted.text, area, justification, false);
    g.setFont (before);
}

juce::Typeface::Ptr withFallback (juce::Typeface::Ptr face, juce::Typeface::Ptr fallback)
{
    if (face == nullptr || fallback == nullptr)
        return face;
    return new FallbackTypeface (std::move (face), std::move (fallback));
}

juce::Typeface::Ptr fallbackTypeface (bool bold)
{
    static const juce::String family ("DejaVu Sans");
    auto face = juce::Font (family, bold ? "Bold" : "Book", 10.0f).getTypefacePtr();
    return face != nullptr && face->getName() == family ? face : nullptr;
}

juce::Typeface::Ptr typefaceFromFontFile (const void* data, std::size_t size)
{
    if (! isWholeFontFile (static_cast<const unsigned char*> (data), size))
        return nullptr;
    auto face = juce::Typeface::createSystemTypefaceFor (data, size);
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;
    return face;
}

bool useUiTypefaces (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold)
{
    if (regular == nullptr)
        return false;
    {
        auto& faces = uiTypefaces();
        const std::scoped_lock guard (faces.lock);
        faces.regular = std::move (regular);
        faces.bold = std::move (bold);
    }
    static const auto* release = new UiTypefacesRelease();
    (void) release;
    uiTracking.store (0.015f);
    return true;
}
} // namespace tamblet::dorvel
