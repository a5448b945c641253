// Each recorded operation: its name in the trace and its number in errors,
// both from the one list of the operations (DL_OPERATIONS, qzgdi/errors.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "qzgdi/errors.h"
#include "zrecording/recording.h"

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

// One constant for each operation of DL_OPERATIONS: op::Polyline is
// {"DlPolyline", DL_OP_POLYLINE}.
namespace op {
#define ZPLAYERS_OPERATION(id, number, name) inline constexpr Operation name{"Dl" #name, DL_OP_##id};
DL_OPERATIONS(ZPLAYERS_OPERATION)
#undef ZPLAYERS_OPERATION
}  // namespace op

// The calls recorded as SetInt, SetReal and Bare (inline: the drawing
// library names the operation of every such call it records).
inline Operation OperationOf(IntAttr attr) {
    switch (attr) {
    case IntAttr::PictureOptionA: return op::SetPictureOptionA;
    case IntAttr::PictureOptionB: return op::SetPictureOptionB;
    case IntAttr::PictureOptionC: return op::SetPictureOptionC;
    case IntAttr::SelectFont: return op::SelectFont;
    case IntAttr::LineStyle: return op::SetLineStyle;
    case IntAttr::BorderStyle: return op::SetBorderStyle;
    case IntAttr::MixMode: return op::SetMixMode;
    case IntAttr::BackgroundMode: return op::SetBackgroundMode;
    case IntAttr::MarkerSymbol: return op::SetMarkerSymbol;
    case IntAttr::FillStyle: return op::SetFillStyle;
    case IntAttr::FillPattern: return op::SetFillPattern;
    case IntAttr::FillHatch: return op::SetFillHatch;
    case IntAttr::FillColor: return op::SetFillColor;
    case IntAttr::LineColor: return op::SetLineColor;
    case IntAttr::MarkerColor: return op::SetMarkerColor;
    case IntAttr::TextColor: return op::SetTextColor;
    case IntAttr::BorderColor: return op::SetBorderColor;
    case IntAttr::AreaEdges: return op::SetAreaEdges;
    }
    return {"DlUnknown", -1};
}

inline Operation OperationOf(RealAttr attr) {
    switch (attr) {
    case RealAttr::LineWidth: return op::SetLineWidth;
    case RealAttr::BorderWidth: return op::SetBorderWidth;
    case RealAttr::MarkerSize: return op::SetMarkerSize;
    case RealAttr::CharHeight: return op::SetCharHeight;
    case RealAttr::CharShear: return op::SetCharShear;
    }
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
