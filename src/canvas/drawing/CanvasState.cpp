/*
 * Composes two transforms: for row vectors, the product applies a first and then b.
 */
#include "canvas/drawing/CanvasState.h"

Matrix3x3 multiplyMatrix3x3 (const Matrix3x3& a, const Matrix3x3& b) noexcept
{
    Matrix3x3 product {};

    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            for (size_t k = 0; k < 3; ++k)
                product[3 * row + column] += a[3 * row + k] * b[3 * k + column];

    return product;
}
