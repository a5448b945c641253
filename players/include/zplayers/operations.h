// Each recorded operation: its name in the trace and its number in errors
// (the table of qzgdi/errors.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "qzgdi/errors.h"
#include "zplayers/recording.h"

namespace qzgdi::detail {

// An aggregate filled by position, name first. It owns nothing and is small, so the lookups below
// return it by value.
struct Operation {
    // Views a string literal in each value made here, so copies stay valid for the whole run; an
    // Operation built over a temporary string would dangle.
    std::string_view name;
    // Brace initialisation refuses narrowing, so a DL_OP_ constant above 32767 fails to compile
    // instead of being cut to 16 bits.
    int16_t number;
};

namespace op {
// These constants cover the calls that have a record type of their own and the ones without
// arguments. Attribute setters have none here: their operation comes from OperationOf, given the
// attribute stored in the record.
inline constexpr Operation OpenOutput{"DlOpenOutput", DL_OP_OPEN_OUTPUT};
inline constexpr Operation StartOutput{"DlStartOutput", DL_OP_START_OUTPUT};
inline constexpr Operation CloseOutput{"DlCloseOutput", DL_OP_CLOSE_OUTPUT};
inline constexpr Operation FinishOutput{"DlFinishOutput", DL_OP_FINISH_OUTPUT};
inline constexpr Operation AbortOutput{"DlAbortOutput", DL_OP_ABORT_OUTPUT};
inline constexpr Operation SetDeviceNames{"DlSetDeviceNames", DL_OP_SET_DEVICE_NAMES};
inline constexpr Operation BeginPicture{"DlBeginPicture", DL_OP_BEGIN_PICTURE};
inline constexpr Operation SetPictureFrame{"DlSetPictureFrame", DL_OP_SET_PICTURE_FRAME};
inline constexpr Operation SetScale{"DlSetScale", DL_OP_SET_SCALE};
inline constexpr Operation SetWindow{"DlSetWindow", DL_OP_SET_WINDOW};
inline constexpr Operation EndPictureHeader{"DlEndPictureHeader", DL_OP_END_PICTURE_HEADER};
inline constexpr Operation EndPicture{"DlEndPicture", DL_OP_END_PICTURE};
inline constexpr Operation DeclareFonts{"DlDeclareFonts", DL_OP_DECLARE_FONTS};
inline constexpr Operation SetPalette{"DlSetPalette", DL_OP_SET_PALETTE};
inline constexpr Operation SetViewingWindow{"DlSetViewingWindow", DL_OP_SET_VIEWING_WINDOW};
inline constexpr Operation SetCharAngle{"DlSetCharAngle", DL_OP_SET_CHAR_ANGLE};
inline constexpr Operation SetTextAlignment{"DlSetTextAlignment", DL_OP_SET_TEXT_ALIGNMENT};
inline constexpr Operation Polyline{"DlPolyline", DL_OP_POLYLINE};
inline constexpr Operation Polymarker{"DlPolymarker", DL_OP_POLYMARKER};
inline constexpr Operation FullArc{"DlFullArc", DL_OP_FULL_ARC};
inline constexpr Operation Arc{"DlArc", DL_OP_ARC};
inline constexpr Operation Text{"DlText", DL_OP_TEXT};
inline constexpr Operation TextFitted{"DlTextFitted", DL_OP_TEXT_FITTED};
inline constexpr Operation BeginArea{"DlBeginArea", DL_OP_BEGIN_AREA};
inline constexpr Operation EndArea{"DlEndArea", DL_OP_END_AREA};
inline constexpr Operation CloseFigure{"DlCloseFigure", DL_OP_CLOSE_FIGURE};
inline constexpr Operation BeginImage{"DlBeginImage", DL_OP_BEGIN_IMAGE};
inline constexpr Operation ImageRows{"DlImageRows", DL_OP_IMAGE_ROWS};
inline constexpr Operation EndImage{"DlEndImage", DL_OP_END_IMAGE};
}  // namespace op

// The calls recorded as SetInt, SetReal and Bare (inline: the drawing
// library names the operation of every such call it records).
inline Operation OperationOf(IntAttr attr) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when IntAttr gains one.
    switch (attr) {
    case IntAttr::PictureOptionA: return {"DlSetPictureOptionA", DL_OP_SET_PICTURE_OPTION_A};
    case IntAttr::PictureOptionB: return {"DlSetPictureOptionB", DL_OP_SET_PICTURE_OPTION_B};
    case IntAttr::PictureOptionC: return {"DlSetPictureOptionC", DL_OP_SET_PICTURE_OPTION_C};
    // The one name here that is not "DlSet" plus the enumerator, so the names cannot be derived
    // from a common prefix.
    case IntAttr::SelectFont: return {"DlSelectFont", DL_OP_SELECT_FONT};
    case IntAttr::LineStyle: return {"DlSetLineStyle", DL_OP_SET_LINE_STYLE};
    case IntAttr::BorderStyle: return {"DlSetBorderStyle", DL_OP_SET_BORDER_STYLE};
    case IntAttr::MixMode: return {"DlSetMixMode", DL_OP_SET_MIX_MODE};
    case IntAttr::BackgroundMode: return {"DlSetBackgroundMode", DL_OP_SET_BACKGROUND_MODE};
    case IntAttr::MarkerSymbol: return {"DlSetMarkerSymbol", DL_OP_SET_MARKER_SYMBOL};
    case IntAttr::FillStyle: return {"DlSetFillStyle", DL_OP_SET_FILL_STYLE};
    case IntAttr::FillPattern: return {"DlSetFillPattern", DL_OP_SET_FILL_PATTERN};
    case IntAttr::FillHatch: return {"DlSetFillHatch", DL_OP_SET_FILL_HATCH};
    case IntAttr::FillColor: return {"DlSetFillColor", DL_OP_SET_FILL_COLOR};
    case IntAttr::LineColor: return {"DlSetLineColor", DL_OP_SET_LINE_COLOR};
    case IntAttr::MarkerColor: return {"DlSetMarkerColor", DL_OP_SET_MARKER_COLOR};
    case IntAttr::TextColor: return {"DlSetTextColor", DL_OP_SET_TEXT_COLOR};
    case IntAttr::BorderColor: return {"DlSetBorderColor", DL_OP_SET_BORDER_COLOR};
    case IntAttr::AreaEdges: return {"DlSetAreaEdges", DL_OP_SET_AREA_EDGES};
    }
    // Reached by a value that matches no enumerator. IntAttr is stored in a byte and its
    // enumerators run from 0 to 17, so 18 cast to IntAttr falls through to here and still gets a
    // printable name.
    return {"DlUnknown", -1};
}

// The overload is chosen by the type of the record's field: SetInt and SetReal both call theirs
// attr. Scoped enums do not convert to each other, so a real attribute cannot land in the integer
// table.
inline Operation OperationOf(RealAttr attr) {
    switch (attr) {
    case RealAttr::LineWidth: return {"DlSetLineWidth", DL_OP_SET_LINE_WIDTH};
    case RealAttr::BorderWidth: return {"DlSetBorderWidth", DL_OP_SET_BORDER_WIDTH};
    case RealAttr::MarkerSize: return {"DlSetMarkerSize", DL_OP_SET_MARKER_SIZE};
    case RealAttr::CharHeight: return {"DlSetCharHeight", DL_OP_SET_CHAR_HEIGHT};
    case RealAttr::CharShear: return {"DlSetCharShear", DL_OP_SET_CHAR_SHEAR};
    }
    // The enumerators run from 0 to 4; 5 is the first value to end here.
    return {"DlUnknown", -1};
}

// Marker means a call without arguments, as held in Bare, not a symbol drawn on the picture; that
// one is Polymarker.
inline Operation OperationOf(Marker marker) {
    switch (marker) {
    // Returns the shared constants rather than spelling out name and number again, so a call reads
    // the same whether it is named directly through op or looked up from a Bare record.
    case Marker::FinishOutput: return op::FinishOutput;
    case Marker::CloseOutput: return op::CloseOutput;
    case Marker::AbortOutput: return op::AbortOutput;
    case Marker::EndPictureHeader: return op::EndPictureHeader;
    case Marker::EndPicture: return op::EndPicture;
    case Marker::BeginArea: return op::BeginArea;
    case Marker::EndArea: return op::EndArea;
    case Marker::CloseFigure: return op::CloseFigure;
    case Marker::EndImage: return op::EndImage;
    }
    // The enumerators run from 0 to 8, so a stray 9 ends here. RecordSpan's stepping checks a
    // record's size and kind, not this value.
    return {"DlUnknown", -1};
}


}  // namespace qzgdi::detail
