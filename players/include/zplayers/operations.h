// Each recorded operation: its name in the trace and its number in errors
// (the table of qzgdi/errors.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "qzgdi/errors.h"
#include "zplayers/recording.h"

namespace qzgdi::detail {

struct Operation {
    std::string_view name;
    int16_t number;
};

namespace op {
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

// The calls recorded as SetInt, SetReal and Bare.
Operation OperationOf(IntAttr attr);
Operation OperationOf(RealAttr attr);
Operation OperationOf(Marker marker);

}  // namespace qzgdi::detail
