/*
 * Translates the enums a recording stores for attributes and markers into an Operation, a call
 * name paired with its operation code. The overload is picked by the enum's type, so equal numeric
 * values in IntAttr, RealAttr and Marker cannot be confused. The functions keep no state, and a
 * value without a case comes back as "DlUnknown" with code -1.
 */
#include "zplayers/operations.h"

namespace qzgdi::detail {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at one
// added without its pair here.
Operation OperationOf(IntAttr attr) {
    switch (attr) {
    case IntAttr::PictureOptionA: return {"DlSetPictureOptionA", DL_OP_SET_PICTURE_OPTION_A};
    case IntAttr::PictureOptionB: return {"DlSetPictureOptionB", DL_OP_SET_PICTURE_OPTION_B};
    case IntAttr::PictureOptionC: return {"DlSetPictureOptionC", DL_OP_SET_PICTURE_OPTION_C};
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
    // Reached by a value outside the listed cases, such as an integer cast to the enum. Without
    // this return the function would run off its end, which is undefined behaviour.
    return {"DlUnknown", -1};
}

Operation OperationOf(RealAttr attr) {
    switch (attr) {
    case RealAttr::LineWidth: return {"DlSetLineWidth", DL_OP_SET_LINE_WIDTH};
    case RealAttr::BorderWidth: return {"DlSetBorderWidth", DL_OP_SET_BORDER_WIDTH};
    case RealAttr::MarkerSize: return {"DlSetMarkerSize", DL_OP_SET_MARKER_SIZE};
    case RealAttr::CharHeight: return {"DlSetCharHeight", DL_OP_SET_CHAR_HEIGHT};
    case RealAttr::CharShear: return {"DlSetCharShear", DL_OP_SET_CHAR_SHEAR};
    }
    return {"DlUnknown", -1};
}

// Markers return the shared constants in op instead of pairs spelled out here, so a changed name
// or code there needs no edit in this switch.
Operation OperationOf(Marker marker) {
    switch (marker) {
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
    return {"DlUnknown", -1};
}

}  // namespace qzgdi::detail
