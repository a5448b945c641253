/* What DlGetError, DlOpenOutput and DlCloseOutput hand back: the library's
 * error codes and the numbers of its operations.
 *
 * DL_OPERATIONS is the one list of the library's operations: for each, the
 * name of its DL_OP_ number, the number (stable; a pending error names the
 * operation that left it) and the function's name without its "Dl", which is
 * also how the trace names it. The numbers go in groups: output 0 to 5,
 * picture 260 to 270, attributes 300 to 322, drawing 400 to 411.
 *
 * Error codes the library itself produces:
 *   1   DL_ERROR_BAD_DEVICE      DlOpenOutput / DlCloseOutput given a null or unknown device
 *   3   DL_ERROR_OUTPUT_OPEN     DlOpenOutput while the device's output is already open
 *   4   DL_ERROR_OUTPUT_CLOSED   DlCloseOutput while no output is open
 *   300 DL_ERROR_NO_MEMORY       a call could not record for lack of memory (pending)
 * Drawing calls made while no output is open are recorded and leave no error. */
#ifndef QZGDI_ERRORS_H
#define QZGDI_ERRORS_H

#define DL_OPERATIONS(X) \
    X(OPEN_OUTPUT,          0,   OpenOutput) \
    X(START_OUTPUT,         1,   StartOutput) \
    X(CLOSE_OUTPUT,         2,   CloseOutput) \
    X(FINISH_OUTPUT,        3,   FinishOutput) \
    X(ABORT_OUTPUT,         4,   AbortOutput) \
    X(SET_DEVICE_NAMES,     5,   SetDeviceNames) \
    X(SET_PICTURE_OPTION_A, 260, SetPictureOptionA) \
    X(SET_PICTURE_OPTION_B, 261, SetPictureOptionB) \
    X(SET_PICTURE_OPTION_C, 262, SetPictureOptionC) \
    X(BEGIN_PICTURE,        263, BeginPicture) \
    X(SET_PICTURE_FRAME,    264, SetPictureFrame) \
    X(SET_SCALE,            265, SetScale) \
    X(SET_WINDOW,           266, SetWindow) \
    X(END_PICTURE_HEADER,   267, EndPictureHeader) \
    X(END_PICTURE,          268, EndPicture) \
    X(DECLARE_FONTS,        269, DeclareFonts) \
    X(SET_PALETTE,          270, SetPalette) \
    X(SET_LINE_STYLE,       300, SetLineStyle) \
    X(SET_BORDER_STYLE,     301, SetBorderStyle) \
    X(SET_LINE_WIDTH,       302, SetLineWidth) \
    X(SET_BORDER_WIDTH,     303, SetBorderWidth) \
    X(SET_MIX_MODE,         304, SetMixMode) \
    X(SET_BACKGROUND_MODE,  305, SetBackgroundMode) \
    X(SET_MARKER_SYMBOL,    306, SetMarkerSymbol) \
    X(SET_MARKER_SIZE,      307, SetMarkerSize) \
    X(SET_FILL_STYLE,       308, SetFillStyle) \
    X(SET_FILL_PATTERN,     309, SetFillPattern) \
    X(SET_FILL_HATCH,       310, SetFillHatch) \
    X(SET_FILL_COLOR,       311, SetFillColor) \
    X(SET_LINE_COLOR,       312, SetLineColor) \
    X(SET_MARKER_COLOR,     313, SetMarkerColor) \
    X(SET_TEXT_COLOR,       314, SetTextColor) \
    X(SET_BORDER_COLOR,     315, SetBorderColor) \
    X(SET_AREA_EDGES,       316, SetAreaEdges) \
    X(SET_VIEWING_WINDOW,   317, SetViewingWindow) \
    X(SET_CHAR_HEIGHT,      318, SetCharHeight) \
    X(SET_CHAR_ANGLE,       319, SetCharAngle) \
    X(SET_CHAR_SHEAR,       320, SetCharShear) \
    X(SET_TEXT_ALIGNMENT,   321, SetTextAlignment) \
    X(SELECT_FONT,          322, SelectFont) \
    X(POLYLINE,             400, Polyline) \
    X(POLYMARKER,           401, Polymarker) \
    X(FULL_ARC,             402, FullArc) \
    X(ARC,                  403, Arc) \
    X(TEXT,                 404, Text) \
    X(TEXT_FITTED,          405, TextFitted) \
    X(BEGIN_AREA,           406, BeginArea) \
    X(END_AREA,             407, EndArea) \
    X(CLOSE_FIGURE,         408, CloseFigure) \
    X(BEGIN_IMAGE,          409, BeginImage) \
    X(IMAGE_ROWS,           410, ImageRows) \
    X(END_IMAGE,            411, EndImage)

enum DlOperationNumber {
#define DL_OP_ENUMERATOR(id, number, name) DL_OP_##id = number,
    DL_OPERATIONS(DL_OP_ENUMERATOR)
#undef DL_OP_ENUMERATOR
};

enum DlLibraryError {
    DL_ERROR_NONE = 0,
    DL_ERROR_BAD_DEVICE = 1,
    DL_ERROR_OUTPUT_OPEN = 3,
    DL_ERROR_OUTPUT_CLOSED = 4,
    DL_ERROR_NO_MEMORY = 300
};

#endif
