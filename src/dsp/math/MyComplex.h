#pragma once

#include <type_traits>

namespace dsp1d
{
/** A spectrum bin, or a (left, right) pair of samples. Arrays of it are interleaved (re, im) pairs.

    Unlike std::complex it is trivial, and its product has no special cases for infinities, so loops over it vectorise.
*/
template <typename T>
struct MyComplex
{
    T re, im;

    friend constexpr bool operator== (MyComplex, MyComplex) = default;

    friend constexpr MyComplex operator+ (MyComplex a, MyComplex b) noexcept { return { a.re + b.re, a.im + b.im }; }
    friend constexpr MyComplex operator- (MyComplex a, MyComplex b) noexcept { return { a.re - b.re, a.im - b.im }; }
    friend constexpr MyComplex operator* (MyComplex a, T x) noexcept { return { a.re * x, a.im * x }; }
    friend constexpr MyComplex operator* (T x, MyComplex a) noexcept { return a * x; }
    friend constexpr MyComplex operator/ (MyComplex a, T x) noexcept { return { a.re / x, a.im / x }; }

    friend constexpr MyComplex operator* (MyComplex a, MyComplex b) noexcept
    {
        return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
    }

    constexpr MyComplex& operator+= (MyComplex other) noexcept { return *this = *this + other; }
    constexpr MyComplex& operator-= (MyComplex other) noexcept { return *this = *this - other; }
    constexpr MyComplex& operator*= (MyComplex other) noexcept { return *this = *this * other; }
    constexpr MyComplex& operator*= (T x) noexcept { return *this = *this * x; }
};

namespace details
{
template <typename T>
struct RealType
{
    using Type = T;
};

template <typename T>
struct RealType<MyComplex<T>>
{
    using Type = T;
};
} // namespace details

/** `T` for a real sample type, the type of the two parts for a complex one. */
template <typename T>
using RealOf = typename details::RealType<std::remove_const_t<T>>::Type;

template <typename T>
inline constexpr bool isComplex = !std::is_same_v<RealOf<T>, std::remove_const_t<T>>;
} // namespace dsp1d
