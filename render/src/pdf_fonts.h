// The fonts of a PDF document: each face the text uses, as Cairo chooses it
// from the installed families (so that the text is placed as it is
// measured), embedded at the end as a subset of its own file holding the
// glyphs used, with their advances and the characters they stand for, so
// that the text stays text to search and copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_document.h"
#include "zplayers/style.h"

namespace zrender {

struct FontProgram;

class PdfFonts {
public:
    PdfFonts();
    ~PdfFonts();
    PdfFonts(const PdfFonts &) = delete;
    PdfFonts &operator=(const PdfFonts &) = delete;

    // The document's face for `font` (reserving its object in `document` on
    // first use); -1 when the face's file cannot be embedded.
    int FaceFor(const qzgdi::style::FontChoice &font, PdfDocument &document);
    // The glyphs of `utf8` in face `face` as the hex digits of a string of
    // two-byte codes (the glyphs' own numbers), noting them as used.
    void AppendGlyphs(int face, std::string_view utf8, std::string &out);
    // The name of face `face` in the resources ("F1" ...).
    static std::string Name(int face);
    // The resources' /Font dictionary's entries.
    std::string Entries() const;
    // Writes every face with the glyphs used, at the end of the document.
    void Write(PdfDocument &document) const;

private:
    struct Face;
    std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace zrender
