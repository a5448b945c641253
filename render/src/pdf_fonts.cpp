/*
 * Turns the text of a PDF into glyph codes while pages are drawn, and embeds the fonts behind
 * those codes once the text is done. FaceFor finds or loads a font program from a cache shared by
 * the process and reserves the face's object number, so pages can refer to it before it exists.
 * AppendGlyphs writes glyph numbers and notes in the face which character each stands for. Write
 * then reads those notes to build the subset, widths and character map, so it must run after the
 * last AppendGlyphs and before the document's Finish, which fails on a reserved object never
 * written.
 */
#include "pdf_fonts.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H
#include <cairo.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include "decimal_text.h"

namespace zrender {

namespace style = qzgdi::style;

// An installed font's file, read once for the process and shared by every
// document (HarfBuzz's faces and fonts are safe to read from any thread).
struct FontProgram {
    std::string family;
    bool bold = false, italic = false;
    // The blob points into these bytes without copying them, so they must not be resized or freed
    // while `blob` lives.
    std::vector<char> file;
    hb_blob_t *blob = nullptr;
    hb_face_t *face = nullptr;
    // Stays null when the file could not be read, which usable() tells.
    hb_font_t *font = nullptr;  // scaled to the font's units
    unsigned units = 1000;      // per em
    unsigned glyphs = 0;
    // Decides how the file is embedded and which kind of descendant font Write declares.
    bool outlinesInCff = false;
    std::string postscriptName;

    FontProgram() = default;
    FontProgram(const FontProgram &) = delete;
    FontProgram &operator=(const FontProgram &) = delete;
    // Runs before the members are destroyed, so `file` is still there while HarfBuzz lets go of
    // it. The destroy calls accept the null pointers of a program that failed to load.
    ~FontProgram() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    bool usable() const { return font != nullptr && glyphs > 0; }
};

namespace {

// The file of the face Cairo draws `font` with, and its index in a collection.
bool ReadFontFile(const style::FontChoice &font, std::vector<char> &file, unsigned &index, std::string &postscript) {
    // Going through Cairo's own choice of family, slant and weight gives the file of the face that
    // Cairo measures with, substitutes included. The size does not matter here, so the matrices
    // are the identity.
    cairo_font_face_t *face =
        cairo_toy_font_face_create(font.family.c_str(), font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                   font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t *scaled = cairo_scaled_font_create(face, &identity, &identity, options);
    cairo_font_options_destroy(options);
    bool read = false;
    // A Cairo built on another font backend has no FreeType face to give, and the font then counts
    // as unreadable.
    const bool ft = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS &&
                    cairo_scaled_font_get_type(scaled) == CAIRO_FONT_TYPE_FT;
    if (FT_Face locked = ft ? cairo_ft_scaled_font_lock_face(scaled) : nullptr) {
        // Tag 0: the whole file.
        FT_ULong length = 0;
        // The first call, without a buffer, asks for the length; the second fills the buffer made
        // to that length.
        if (FT_Load_Sfnt_Table(locked, 0, 0, nullptr, &length) == 0 && length > 0) {
            file.resize(length);
            read = FT_Load_Sfnt_Table(locked, 0, 0, reinterpret_cast<FT_Byte *>(file.data()), &length) == 0;
        }
        // FreeType keeps the face's place in a collection in the low 16 bits and a variable font's
        // named instance above them: 0x20001 gives index 1.
        index = unsigned(locked->face_index & 0xFFFF);
        if (const char *name = FT_Get_Postscript_Name(locked)) postscript = name;
        // Every lock needs its unlock, and before the scaled font is destroyed.
        cairo_ft_scaled_font_unlock_face(scaled);
    }
    cairo_scaled_font_destroy(scaled);
    cairo_font_face_destroy(face);
    return read;
}

// The bytes are made unsigned first, as a negative char would spread its sign over the high bits.
// Bytes 03 E8 give 1000.
uint16_t Big16(const char *data) { return uint16_t(uint8_t(data[0]) << 8 | uint8_t(data[1])); }

bool HasTable(hb_face_t *face, hb_tag_t tag) {
    // HarfBuzz answers a missing table with an empty blob, so the length is the test.
    hb_blob_t *blob = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

// A font table's bytes, or empty.
std::string Table(hb_face_t *face, hb_tag_t tag) {
    hb_blob_t *blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    std::string bytes(data != nullptr ? data : "", data != nullptr ? length : 0);
    hb_blob_destroy(blob);
    return bytes;
}

std::unique_ptr<FontProgram> LoadProgram(const style::FontChoice &font) {
    auto program = std::make_unique<FontProgram>();
    // The choice is noted before anything can fail, so that ProgramFor finds a failed program
    // again instead of reading the file anew.
    program->family = font.family;
    program->bold = font.bold;
    program->italic = font.italic;
    unsigned index = 0;
    if (!ReadFontFile(font, program->file, index, program->postscriptName)) return program;
    program->blob = hb_blob_create(program->file.data(), unsigned(program->file.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
    program->face = hb_face_create(program->blob, index);
    program->units = std::max(1u, hb_face_get_upem(program->face));
    program->glyphs = hb_face_get_glyph_count(program->face);
    const bool glyf = HasTable(program->face, HB_TAG('g', 'l', 'y', 'f'));
    program->outlinesInCff = !glyf && HasTable(program->face, HB_TAG('C', 'F', 'F', ' '));
    // With no glyphs usable() is false, and FaceFor answers -1.
    if (!glyf && !program->outlinesInCff) program->glyphs = 0;  // no outlines a reader takes
    program->font = hb_font_create(program->face);
    // At this scale HarfBuzz gives advances and metrics in font units, which Write turns into
    // thousandths of the em.
    hb_font_set_scale(program->font, int(program->units), int(program->units));
    return program;
}

// The programs read so far, for the life of the process.
const FontProgram &ProgramFor(const style::FontChoice &font) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<FontProgram>> programs;
    // Held through the load as well, so two threads asking for the same new font read it once,
    // while others wait.
    const std::lock_guard lock(guard);
    for (const auto &known : programs)
        if (known->bold == font.bold && known->italic == font.italic && known->family == font.family) return *known;
    // The programs are held by pointer, so references handed out earlier stay good when the vector
    // grows.
    programs.push_back(LoadProgram(font));
    return *programs.back();
}

void AppendHex4(std::string &out, uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Four digits from the highest down, 0x1F giving "001F"; bits above the 16th are dropped.
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

// A character as the hex digits of its UTF-16 code units.
void AppendUtf16Hex(std::string &out, char32_t c) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
        // A surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten
        // DE00.
        const char32_t v = c - 0x10000;
        AppendHex4(out, 0xD800 + (v >> 10));
        AppendHex4(out, 0xDC00 + (v & 0x3FF));
    } else {
        AppendHex4(out, c > 0xFFFF ? 0xFFFD : c);
    }
}

// The next character of UTF-8 `text` from `at`, moving past it (U+FFFD for
// a byte that begins none).
char32_t NextCharacter(std::string_view text, size_t &at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte tells the length. Continuation bytes and C0 and C1 get 0, as they begin no
    // character. `at` must be inside the text.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask strips the length bits of the lead: C3 A9 starts with 3, then takes 6 bits from A9
    // to make E9.
    char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // Moves one byte only, so the byte that broke the sequence is read again as a possible
            // start.
            ++at;
            return 0xFFFD;
        }
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    at += length;
    return c;
}

// A name as PDF writes it: the characters a name may hold without escapes.
std::string PdfName(std::string_view name) {
    std::string out;
    // Other characters are dropped rather than escaped; "Font" stands in when nothing is left.
    for (const char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '+')
            out += c;
    return out.empty() ? "Font" : out;
}

}  // namespace

struct PdfFonts::Face {
    // Points into the process-wide cache, so the face does not own it.
    const FontProgram *program;
    style::FontChoice font;
    // 0 when the font cannot be embedded; such a face is kept so that the answer is remembered.
    int object;                       // the Type0 font
    std::vector<char32_t> characters; // of each glyph used (kUnused: not used)
    // Beyond any value NextCharacter can return, so it cannot be mistaken for a character.
    static constexpr char32_t kUnused = 0xFFFFFFFF;
};

// Defined here, where Face is complete, as the vector of unique_ptr needs to be able to destroy
// it.
PdfFonts::PdfFonts() = default;
PdfFonts::~PdfFonts() = default;

int PdfFonts::FaceFor(const style::FontChoice &font, PdfDocument &document) {
    for (size_t i = 0; i < faces_.size(); ++i) {
        const style::FontChoice &known = faces_[i]->font;
        if (known.bold == font.bold && known.italic == font.italic && known.family == font.family)
            return faces_[i]->object > 0 ? int(i) : -1;
    }
    const FontProgram &program = ProgramFor(font);
    auto face = std::make_unique<Face>(Face{&program, font, 0, {}});
    if (program.usable()) {
        // Reserved now because the resources name this number long before Write fills the object.
        face->object = document.Reserve();
        face->characters.assign(program.glyphs, Face::kUnused);
    }
    faces_.push_back(std::move(face));
    return faces_.back()->object > 0 ? int(faces_.size() - 1) : -1;
}

void PdfFonts::AppendGlyphs(int face, std::string_view utf8, std::string &out) {
    // `face` must be a number FaceFor gave, not its -1, for which at() throws.
    Face &f = *faces_.at(size_t(face));
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCharacter(utf8, at);
        hb_codepoint_t glyph = 0;
        // A character the font lacks is drawn as glyph 0, the font's own sign for a missing one.
        if (!hb_font_get_nominal_glyph(f.program->font, c, &glyph) || glyph >= f.characters.size()) glyph = 0;
        // The first character seen keeps the glyph, so a glyph shared by two characters is copied
        // from the document as the first.
        if (f.characters[glyph] == Face::kUnused) f.characters[glyph] = c;
        AppendHex4(out, glyph);
    }
}

std::string PdfFonts::Name(int face) {
    std::string name = "F";
    name += std::to_string(face + 1);
    return name;
}

std::string PdfFonts::Entries() const {
    std::string entries;
    // Lists the faces known at the time of the call, so it belongs after the text has been drawn.
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->object > 0)
            entries += " /" + Name(int(i)) + " " + std::to_string(faces_[i]->object) + " 0 R";
    return entries;
}

void PdfFonts::Write(PdfDocument &document) const {
    for (const auto &owned : faces_) {
        const Face &f = *owned;
        if (f.object <= 0) continue;
        const FontProgram &program = *f.program;
        // Filled in ascending order, which the runs of widths and the repeatable tag below rely
        // on.
        std::vector<uint32_t> used;
        for (uint32_t g = 0; g < f.characters.size(); ++g)
            if (f.characters[g] != Face::kUnused) used.push_back(g);

        // The subset keeps the glyphs' numbers: the codes of the text are
        // the glyphs' numbers in either font.
        hb_subset_input_t *input = hb_subset_input_create_or_fail();
        if (input == nullptr) throw std::bad_alloc();
        hb_set_add(hb_subset_input_glyph_set(input), 0);
        for (const uint32_t g : used) {
            hb_set_add(hb_subset_input_glyph_set(input), g);
            // U+FFFD marks bytes that could not be read, so it is not asked of the font as a
            // character.
            if (f.characters[g] != 0xFFFD) hb_set_add(hb_subset_input_unicode_set(input), f.characters[g]);
        }
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        // The text is already glyph numbers placed without these layout tables, so they would only
        // add bytes.
        for (const hb_tag_t layout : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                                      HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F')})
            hb_set_add(hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG), layout);
        hb_face_t *subset = hb_subset_or_fail(program.face, input);
        hb_subset_input_destroy(input);
        std::string file;
        if (subset != nullptr) {
            hb_blob_t *blob = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char *data = hb_blob_get_data(blob, &length);
            if (data != nullptr) file.assign(data, length);
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        // When no subset comes out, the file as read is embedded in its place.
        if (file.empty()) file.assign(program.file.begin(), program.file.end());

        // A tag of six capitals tells a subset; the same glyphs give the same tag.
        uint32_t hash = 2166136261u;
        for (const uint32_t g : used) hash = (hash ^ g) * 16777619u;
        for (const char c : program.postscriptName) hash = (hash ^ uint8_t(c)) * 16777619u;
        std::string tag;
        // Six base-26 digits, lowest first: a hash of 27 gives "BBAAAA".
        for (int i = 0; i < 6; ++i, hash /= 26) tag += char('A' + hash % 26);
        const std::string baseName = "/" + tag + "+" + PdfName(program.postscriptName);

        const double toThousandths = 1000.0 / program.units;
        const auto thousandths = [&](double units) {
            std::string s;
            AppendDecimal(s, units * toThousandths, 0);
            return s;
        };
        const int fontFile = document.Reserve();
        // A TrueType file must state its length before compression; a CFF font goes in whole with
        // its OpenType wrapping.
        document.BeginStream(fontFile, program.outlinesInCff ? " /Subtype /OpenType"
                                                             : " /Length1 " + std::to_string(file.size()));
        document.StreamData(file);
        document.EndStream();

        hb_position_t ascent = 0, descent = 0, capHeight = 0;
        hb_ot_metrics_get_position(program.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
        hb_ot_metrics_get_position(program.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
        // A font that states no height for its capitals gets its ascent.
        if (!hb_ot_metrics_get_position(program.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight)) capHeight = ascent;
        const std::string head = Table(program.face, HB_TAG('h', 'e', 'a', 'd'));
        const std::string post = Table(program.face, HB_TAG('p', 'o', 's', 't'));
        std::string box = "[0 0 1000 1000]";
        // The corners of the box are signed 16-bit numbers in the 'head' table, hence the casts; a
        // shorter table leaves the default box.
        if (head.size() >= 54)
            box = "[" + thousandths(int16_t(Big16(&head[36]))) + " " + thousandths(int16_t(Big16(&head[38]))) + " " +
                  thousandths(int16_t(Big16(&head[40]))) + " " + thousandths(int16_t(Big16(&head[42]))) + "]";
        double italicAngle = 0;
        bool fixedPitch = false;
        if (post.size() >= 16) {
            // A signed 16.16 fixed-point number: FFF40000 gives -12 degrees, leaning right.
            italicAngle = double(int32_t(uint32_t(Big16(&post[4])) << 16 | Big16(&post[6]))) / 65536;
            fixedPitch = (Big16(&post[12]) | Big16(&post[14])) != 0;
        }
        // Non-symbolic (the characters are Latin text), and what else is known.
        int flags = 32;
        // The flags add up: an italic serif face has 32 + 2 + 64 = 98.
        if (fixedPitch) flags |= 1;
        if (f.font.generic == "serif") flags |= 2;
        if (f.font.italic || italicAngle != 0) flags |= 64;
        std::string angle;
        AppendDecimal(angle, italicAngle, 2);
        // The stem width is not measured: it is 120 for bold faces and 80 for others.
        const int descriptor = document.Reserve();
        document.Object(descriptor, "<< /Type /FontDescriptor /FontName " + baseName + " /Flags " +
                                        std::to_string(flags) + " /FontBBox " + box + " /ItalicAngle " + angle +
                                        " /Ascent " + thousandths(ascent) + " /Descent " + thousandths(descent) +
                                        " /CapHeight " + thousandths(capHeight) + " /StemV " +
                                        (f.font.bold ? "120" : "80") + (program.outlinesInCff ? " /FontFile3 " : " /FontFile2 ") +
                                        std::to_string(fontFile) + " 0 R >>");

        // Widths of the glyphs used, runs of neighbours together.
        std::string widths = "[";
        // Glyphs 0, 36, 37 and 40 make three runs: "0 [a] 36 [b c] 40 [d]", each list starting at
        // the number before it.
        for (size_t i = 0; i < used.size();) {
            size_t end = i + 1;
            while (end < used.size() && used[end] == used[end - 1] + 1) ++end;
            widths += std::to_string(used[i]) + " [";
            for (size_t k = i; k < end; ++k) {
                if (k > i) widths += ' ';
                // Taken from the full font, whose glyph numbers the subset keeps. An advance of
                // 1139 in 2048 units is 556.152.
                AppendDecimal(widths, hb_font_get_glyph_h_advance(program.font, used[k]) * toThousandths, 3);
            }
            widths += "]";
            if (end < used.size()) widths += ' ';
            i = end;
        }
        widths += "]";
        const int cidFont = document.Reserve();
        document.Object(cidFont, std::string("<< /Type /Font /Subtype ") +
                                     (program.outlinesInCff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " +
                                     baseName +
                                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                     " /FontDescriptor " +
                                     std::to_string(descriptor) + " 0 R /W " + widths +
                                     (program.outlinesInCff ? "" : " /CIDToGIDMap /Identity") + " >>");

        // What each glyph stands for, for searching and copying the text.
        std::string map =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // Control characters and unreadable bytes get no entry, as there is no text to copy for
        // them.
        std::vector<uint32_t> mapped;
        for (const uint32_t g : used)
            if (f.characters[g] >= 0x20 && f.characters[g] != 0xFFFD) mapped.push_back(g);
        // A CMap block may hold at most 100 entries, so 250 glyphs go out as 100, 100 and 50.
        for (size_t i = 0; i < mapped.size(); i += 100) {
            const size_t end = std::min(mapped.size(), i + 100);
            map += std::to_string(end - i) + " beginbfchar\n";
            for (size_t k = i; k < end; ++k) {
                map += '<';
                AppendHex4(map, mapped[k]);
                map += "> <";
                AppendUtf16Hex(map, f.characters[mapped[k]]);
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        const int toUnicode = document.Reserve();
        document.BeginStream(toUnicode, "");
        document.StreamData(map);
        document.EndStream();

        // Fills the number reserved in FaceFor, now that its parts have theirs. Identity-H reads
        // the text as two-byte codes, matching the four hex digits AppendGlyphs writes for each
        // glyph.
        document.Object(f.object, "<< /Type /Font /Subtype /Type0 /BaseFont " + baseName +
                                      " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFont) +
                                      " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
    }
}

}  // namespace zrender
