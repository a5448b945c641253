// Coordinates and transforms: the two coordinate encodings of a picture, the
// picture-units entry and the model transform.
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"

namespace zared {

double DecodeShortFloat(const uint8_t bytes[4]) {
    const uint32_t fraction = (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    if (fraction == 0) return 0.0;
    const int exponent = int(bytes[0] & 0x7F) - 64;
    // fraction / 2^24 * 16^exponent, exact in a double.
    const double magnitude = std::ldexp(double(fraction), 4 * exponent - 24);
    return (bytes[0] & 0x80) != 0 ? -magnitude : magnitude;
}

static double DecodeInt16(const uint8_t *data) { return double(int16_t(uint16_t((data[0] << 8) | data[1]))); }

void DecodeInt16Points(int count, const uint8_t *data, DlPoint *destination) {
    for (int i = 0; i < count; ++i, data += 4) {
        destination[i].x = DecodeInt16(data);
        destination[i].y = DecodeInt16(data + 2);
    }
}

int DecodeInt16Values(int count, const uint8_t *data, double *destination) {
    for (int i = 0; i < count; ++i) destination[i] = DecodeInt16(data + 2 * i);
    return 2 * count;
}

void DecodeFloatPoints(int count, const uint8_t *data, DlPoint *destination) {
    for (int i = 0; i < count; ++i, data += 8) {
        destination[i].x = DecodeShortFloat(data);
        destination[i].y = DecodeShortFloat(data + 4);
    }
}

int DecodeFloatValues(int count, const uint8_t *data, double *destination) {
    for (int i = 0; i < count; ++i) destination[i] = DecodeShortFloat(data + 4 * i);
    return 4 * count;
}

void TransformPoints(GdfContext *context, int count, DlPoint *points) {
    const double(&m)[3][3] = context->modelTransform;
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        points[i].x = x * m[0][0] + y * m[1][0] + m[2][0];
        points[i].y = x * m[0][1] + y * m[1][1] + m[2][1];
    }
}

// Folds the window scale into the linear part of a matrix.
static void ApplyWindowScale(GdfContext *context) {
    double(&m)[3][3] = context->modelTransform;
    m[0][0] *= context->scaleX;
    m[1][0] *= context->scaleX;
    m[0][1] *= context->scaleY;
    m[1][1] *= context->scaleY;
}

void SetPictureUnits(GdfContext *context, const uint8_t *data) {
    double a = 0.0;
    double b = 0.0;
    if (context->coordSize == 2) {
        double values[4];
        DecodeInt16Values(4, data + 1, values);
        a = values[0];
        b = values[2];
    } else {
        a = DecodeShortFloat(data + 1);
        b = DecodeShortFloat(data + 5);
    }
    // Factors of zero or below give no scale; such an entry is passed over.
    if (!(a > 0.0) || !(b > 0.0)) return;

    const double larger = a > b ? a : b;
    context->unitScale = larger;
    context->scaleX = larger / a;
    context->scaleY = larger / b;
    ApplyWindowScale(context);

    double *window = context->window;  // x0, y0, x1, y1
    window[2] = std::trunc((window[2] - window[0]) / a * larger + window[0] + 0.5);
    window[3] = std::trunc((window[3] - window[1]) / b * larger + window[1] + 0.5);
}

// Where each element of the 4x4 matrix of a model transform order goes in the
// 3x3 matrix: row * 3 + column, or -1 when it is read and discarded. Mask bit
// order: bit 7 of the first mask byte first.
static const int kTransformElementTarget[16] = {
    0, 1, -1, 2,    // row 1
    3, 4, -1, 5,    // row 2
    -1, -1, -1, -1, // row 3
    6, 7, -1, 8,    // row 4
};

void SetModelTransform(GdfContext *context, const uint8_t *data) {
    const int mode = data[1] & 0x03;
    const unsigned mask = (unsigned(data[2]) << 8) | data[3];

    double n[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    const uint8_t *next = data + 4;  // at most 16 values of 4 bytes: inside the order buffer
    for (int element = 0; element < 16; ++element) {
        if ((mask & (0x8000u >> element)) == 0) continue;
        double value = 0.0;
        next += context->decodeValues(1, next, &value);
        const int target = kTransformElementTarget[element];
        if (target >= 0) n[target / 3][target % 3] = value;
    }

    double(&m)[3][3] = context->modelTransform;
    switch (mode) {
    case 0:
        std::memcpy(m, n, sizeof n);
        ApplyWindowScale(context);
        break;
    case 1:
        MatrixProduct(m, n, m);
        break;
    case 2:
        MatrixProduct(n, m, m);
        break;
    default:
        break;
    }
}

void MatrixProduct(const double a[3][3], const double b[3][3], double destination[3][3]) {
    double product[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a[i][k] * b[k][j];
            product[i][j] = sum;
        }
    }
    std::memcpy(destination, product, sizeof product);
}

}  // namespace zared
