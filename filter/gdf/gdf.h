// The GDF interpreter: the operations each source file of gdf/ provides.
#pragma once

#include <cstdint>

#include "gdf/GdfContext.h"
#include "gdf/order_codes.h"

namespace zared {

// What a reader or a pass gives back when it stops for a failure whose
// status it reported already (a filler byte that could not be put back, fonts
// that could not be declared): not a status itself, only "stopped".
inline constexpr int32_t kStoppedAfterReport = 1;

// ---- order stream and prologue (stream.cpp) ----
int32_t ReadPictureHeader(GdfContext *context);  // 1 good, 0 failed (reported)
int32_t ReadPrologue(GdfContext *context);
int32_t CheckPrologueEntry(GdfContext *context, int type, int length, const uint8_t *entryData);
bool ReadOrderHeader(GdfContext *context, uint8_t *code, int *length);
int32_t SkipFillByte(GdfContext *context);
// Reads `count` bytes into the order buffer, zero-filling the rest of it; true when all came.
bool ReadOrderData(GdfContext *context, int count);
// Segment calls and image look-aheads read parts of the input again. Their
// total is bounded by a multiple of the input's size, so that no input makes
// the work grow with the square of its size.
bool RereadAllowed(const GdfContext *context);
void ChargeReread(GdfContext *context, int64_t bytes);

// ---- dispatch, segments and attribute stack (dispatch.cpp) ----
int32_t RunOrderLoop(GdfContext *context);
int32_t DispatchOrder(GdfContext *context, uint8_t code, int length);
void SaveAttribute(GdfContext *context, uint8_t code);
void RestoreAttribute(GdfContext *context);
int32_t RecordSegment(GdfContext *context);
int32_t CallSegment(GdfContext *context);
void SetPictureDefaults(GdfContext *context);
void SendInitialAttributes(GdfContext *context);
// Frees what the run still holds (segment table, an image left open).
void ReleaseInterpreter(GdfContext *context);

// ---- coordinates and transforms (coordinates.cpp) ----
double DecodeShortFloat(const uint8_t bytes[4]);
void DecodeInt16Points(int count, const uint8_t *data, DlPoint *destination);
int DecodeInt16Values(int count, const uint8_t *data, double *destination);
void DecodeFloatPoints(int count, const uint8_t *data, DlPoint *destination);
int DecodeFloatValues(int count, const uint8_t *data, double *destination);
void TransformPoints(GdfContext *context, int count, DlPoint *points);
void SetPictureUnits(GdfContext *context, const uint8_t *data);
void SetModelTransform(GdfContext *context, const uint8_t *data);
void MatrixProduct(const double a[3][3], const double b[3][3], double destination[3][3]);

// ---- lines, markers and current position (lines.cpp) ----
void SetCurrentPosition(GdfContext *context, const uint8_t *data);
void LineAtGivenPosition(GdfContext *context, const uint8_t *data, int length);
void LineAtCurrentPosition(GdfContext *context, const uint8_t *data, int length);
void RelativeLineAtGivenPosition(GdfContext *context, const uint8_t *data, int length);
void RelativeLineAtCurrentPosition(GdfContext *context, const uint8_t *data, int length);
void MarkerAtGivenPosition(GdfContext *context, const uint8_t *data, int length);
void MarkerAtCurrentPosition(GdfContext *context, const uint8_t *data, int length);
void CloseFigure(GdfContext *context);
void OpenPendingArea(GdfContext *context);

// ---- arcs (arcs.cpp) ----
void SetArcParameters(GdfContext *context, const uint8_t *data);
void FullArc(GdfContext *context, const uint8_t *data, uint8_t code);
void ArcAtGivenPosition(GdfContext *context, const uint8_t *data);
void ArcAtCurrentPosition(GdfContext *context, const uint8_t *data);
void ThreePointArc(GdfContext *context, DlPoint p1, DlPoint p2, DlPoint p3);

// ---- colour, mix, line, pattern and area attributes (attributes.cpp) ----
void SetColor(GdfContext *context, const uint8_t *data);
void SetExtendedColor(GdfContext *context, const uint8_t *data);
void SetMix(GdfContext *context, const uint8_t *data);
void SetBackgroundMix(GdfContext *context, const uint8_t *data);
void SetLineType(GdfContext *context, const uint8_t *data);
void SetLineWidth(GdfContext *context, const uint8_t *data);
void SetFractionalLineWidth(GdfContext *context, const uint8_t *data);
void SetPatternSymbol(GdfContext *context, const uint8_t *data);
void SetMarkerSymbol(GdfContext *context, const uint8_t *data);
void SetViewingWindow(GdfContext *context, const uint8_t *data);
void BeginArea(GdfContext *context, const uint8_t *data);
void EndArea(GdfContext *context);
void ApplyColor(GdfContext *context, uint8_t index, int keepFill);
void ApplyFill(GdfContext *context);
int32_t SendPalette(GdfContext *context, int first, int count, const uint8_t *colors);
int32_t SendColorTable(GdfContext *context);

// ---- characters (characters.cpp) ----
void SetCharCell(GdfContext *context, const uint8_t *data);
void SetCharAngle(GdfContext *context, const uint8_t *data);
void SendCharAngle(GdfContext *context);
void SetCharShear(GdfContext *context, const uint8_t *data);
void SetCharAlignment(GdfContext *context, const uint8_t *data);
void SetCharSet(GdfContext *context, const uint8_t *data);
void CharacterString(GdfContext *context, uint8_t code, uint8_t *data, int length);
// Translates by zcommon::kEbcdicToAnsi (zcommon/ebcdic.h).
void TranslateEbcdic(char *text);

// ---- symbol sets and fonts (symbolsets.cpp) ----
int32_t CollectSymbolSets(GdfContext *context);
int32_t UseDefaultFonts(GdfContext *context);
int32_t MapSymbolSetFonts(GdfContext *context);
bool SymbolSetNamesMatch(const char *a, const char *b);
int32_t DeclareFonts(GdfContext *context);

// ---- images (images.cpp) ----
void BeginImage(GdfContext *context, uint8_t code, const uint8_t *data, int length);
void ImageData(GdfContext *context, const uint8_t *data, int length);
void EndImage(GdfContext *context);
int32_t ChooseImageFormat(GdfContext *context);
int32_t BandRowCount(GdfContext *context);
void ReleaseImage(GdfContext *context);  // frees an image still open

}  // namespace zared
