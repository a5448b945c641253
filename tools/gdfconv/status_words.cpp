#include "status_words.h"

namespace gdfconv {

std::string StatusWords(int32_t status, StatusContext context) {
    switch (status) {
    case 0: return "success";
    case 7:
        return context == StatusContext::ReportedInPicture ? "cannot create the temporary attribute file"
                                                           : "cannot open the input";
    case 9: return "the picture's fonts cannot be declared";
    case 12: return "the drawing library cannot open or write its output";
    case 13: return "the drawing library's device failed";
    case 14:
        return context == StatusContext::ReportedInPicture
                   ? "the picture data ends early or cannot be read; the picture is cut short"
                   : "the picture data ends early or cannot be read";
    case 15: return "the drawing library cannot record the picture";
    case 19: return "the drawing library refused a picture operation";
    case 23: return "the drawing library has no room for the picture";
    case 25: return "the drawing library's output was refused";
    case 26: return "the drawing library failed";
    case 27: return "out of memory, or no drawing device can be created";
    case 61: return "the conversion was stopped";
    case 65: return "the drawing library's output is not available";
    case -23:
        return context == StatusContext::ReportedInPicture
                   ? "unsupported prologue entry; the rest of the prologue is read as drawing orders"
                   : "not a GDF picture";
    default: return "status " + std::to_string(status);
    }
}

}  // namespace gdfconv
