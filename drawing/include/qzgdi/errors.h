/* What DlGetError, DlOpenOutput and DlCloseOutput hand back: the library's
 * error codes and the numbers of its operations.
 *
 * Operation numbers (stable; a pending error names the operation that left it):
 *
 *   output     0 DlOpenOutput        1 DlStartOutput      2 DlCloseOutput
 *              3 DlFinishOutput      4 DlAbortOutput      5 DlSetDeviceNames
 *   picture  260 DlSetPictureOptionA 261 DlSetPictureOptionB 262 DlSetPictureOptionC
 *            263 DlBeginPicture      264 DlSetPictureFrame   265 DlSetScale
 *            266 DlSetWindow         267 DlEndPictureHeader  268 DlEndPicture
 *            269 DlDeclareFonts      270 DlSetPalette
 *   attributes
 *            300 DlSetLineStyle      301 DlSetBorderStyle    302 DlSetLineWidth
 *            303 DlSetBorderWidth    304 DlSetMixMode        305 DlSetBackgroundMode
 *            306 DlSetMarkerSymbol   307 DlSetMarkerSize     308 DlSetFillStyle
 *            309 DlSetFillPattern    310 DlSetFillHatch      311 DlSetFillColor
 *            312 DlSetLineColor      313 DlSetMarkerColor    314 DlSetTextColor
 *            315 DlSetBorderColor    316 DlSetAreaEdges      317 DlSetViewingWindow
 *            318 DlSetCharHeight     319 DlSetCharAngle      320 DlSetCharShear
 *            321 DlSetTextAlignment  322 DlSelectFont
 *   drawing  400 DlPolyline          401 DlPolymarker        402 DlFullArc
 *            403 DlArc               404 DlText              405 DlTextFitted
 *            406 DlBeginArea         407 DlEndArea           408 DlCloseFigure
 *            409 DlBeginImage        410 DlImageRows         411 DlEndImage
 *
 * Error codes the library itself produces:
 *   1   DL_ERROR_BAD_DEVICE      DlOpenOutput / DlCloseOutput given a null or unknown device
 *   3   DL_ERROR_OUTPUT_OPEN     DlOpenOutput while the device's output is already open
 *   4   DL_ERROR_OUTPUT_CLOSED   DlCloseOutput while no output is open
 *   300 DL_ERROR_NO_MEMORY       a call could not record for lack of memory (pending)
 * Drawing calls made while no output is open are recorded and leave no error. */
#ifndef QZGDI_ERRORS_H
#define QZGDI_ERRORS_H

enum DlOperationNumber {
    DL_OP_OPEN_OUTPUT = 0,
    DL_OP_START_OUTPUT = 1,
    DL_OP_CLOSE_OUTPUT = 2,
    DL_OP_FINISH_OUTPUT = 3,
    DL_OP_ABORT_OUTPUT = 4,
    DL_OP_SET_DEVICE_NAMES = 5,

    DL_OP_SET_PICTURE_OPTION_A = 260,
    DL_OP_SET_PICTURE_OPTION_B = 261,
    DL_OP_SET_PICTURE_OPTION_C = 262,
    DL_OP_BEGIN_PICTURE = 263,
    DL_OP_SET_PICTURE_FRAME = 264,
    DL_OP_SET_SCALE = 265,
    DL_OP_SET_WINDOW = 266,
    DL_OP_END_PICTURE_HEADER = 267,
    DL_OP_END_PICTURE = 268,
    DL_OP_DECLARE_FONTS = 269,
    DL_OP_SET_PALETTE = 270,

    DL_OP_SET_LINE_STYLE = 300,
    DL_OP_SET_BORDER_STYLE = 301,
    DL_OP_SET_LINE_WIDTH = 302,
    DL_OP_SET_BORDER_WIDTH = 303,
    DL_OP_SET_MIX_MODE = 304,
    DL_OP_SET_BACKGROUND_MODE = 305,
    DL_OP_SET_MARKER_SYMBOL = 306,
    DL_OP_SET_MARKER_SIZE = 307,
    DL_OP_SET_FILL_STYLE = 308,
    DL_OP_SET_FILL_PATTERN = 309,
    DL_OP_SET_FILL_HATCH = 310,
    DL_OP_SET_FILL_COLOR = 311,
    DL_OP_SET_LINE_COLOR = 312,
    DL_OP_SET_MARKER_COLOR = 313,
    DL_OP_SET_TEXT_COLOR = 314,
    DL_OP_SET_BORDER_COLOR = 315,
    DL_OP_SET_AREA_EDGES = 316,
    DL_OP_SET_VIEWING_WINDOW = 317,
    DL_OP_SET_CHAR_HEIGHT = 318,
    DL_OP_SET_CHAR_ANGLE = 319,
    DL_OP_SET_CHAR_SHEAR = 320,
    DL_OP_SET_TEXT_ALIGNMENT = 321,
    DL_OP_SELECT_FONT = 322,

    DL_OP_POLYLINE = 400,
    DL_OP_POLYMARKER = 401,
    DL_OP_FULL_ARC = 402,
    DL_OP_ARC = 403,
    DL_OP_TEXT = 404,
    DL_OP_TEXT_FITTED = 405,
    DL_OP_BEGIN_AREA = 406,
    DL_OP_END_AREA = 407,
    DL_OP_CLOSE_FIGURE = 408,
    DL_OP_BEGIN_IMAGE = 409,
    DL_OP_IMAGE_ROWS = 410,
    DL_OP_END_IMAGE = 411
};

enum DlLibraryError {
    DL_ERROR_NONE = 0,
    DL_ERROR_BAD_DEVICE = 1,
    DL_ERROR_OUTPUT_OPEN = 3,
    DL_ERROR_OUTPUT_CLOSED = 4,
    DL_ERROR_NO_MEMORY = 300
};

#endif
