// The per-point steps of drawing a track, taken a chunk of points at a
// time: window pixels and the window test, and which points get a square.
// Each has an SSE2 path, taken where the processor has it, and a plain one;
// both give exactly the same results. They are inline: a paint runs them
// on every chunk of a track, and a dense track paints measurably faster
// with them compiled into the loop that walks the chunks.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "map/map_view.h"  // TruncToInt32, kSquareThinning

enum class TrackPath {
    Fastest,  // SSE2 where built for it
    Plain,    // one point at a time
};

// The window pixels of `m` positions, TruncToInt32 of each coordinate (NaN
// and values beyond the int32 range saturate as it does), and whether each
// lies strictly inside the W x H window.
inline void TrackPixels(const double* sx, const double* sy, std::size_t m, int W, int H, std::int32_t* ix,
                        std::int32_t* iy, std::uint8_t* inside, [[maybe_unused]] TrackPath path = TrackPath::Fastest) {
    std::size_t j = 0;
#if defined(__SSE2__)
    if (path == TrackPath::Fastest) {
        // MAXPD and MINPD give their second operand when the first is NaN, so
        // they are exactly TruncToInt32's two selects; what is left lies in the
        // int32 range and truncates as the cast does.
        const __m128d lo = _mm_set1_pd(-2147483648.0), hi = _mm_set1_pd(2147483647.0);
        const __m128d zero = _mm_setzero_pd(), w = _mm_set1_pd(W), h = _mm_set1_pd(H);
        for (; j + 2 <= m; j += 2) {
            const __m128d x = _mm_loadu_pd(sx + j), y = _mm_loadu_pd(sy + j);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(ix + j), _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x, lo), hi)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(iy + j), _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(y, lo), hi)));
            const __m128d in = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(zero, x), _mm_cmplt_pd(x, w)),
                                          _mm_and_pd(_mm_cmplt_pd(zero, y), _mm_cmplt_pd(y, h)));
            const int bits = _mm_movemask_pd(in);
            inside[j] = static_cast<std::uint8_t>(bits & 1);
            inside[j + 1] = static_cast<std::uint8_t>(bits >> 1);
        }
    }
#endif
    for (; j < m; ++j) {
        ix[j] = TruncToInt32(sx[j]);
        iy[j] = TruncToInt32(sy[j]);
        inside[j] = 0 < sx[j] && sx[j] < W && 0 < sy[j] && sy[j] < H;
    }
}

// The points among the `m` at sx, sy (at most 256) that get a square: those
// inside that lie more than kSquareThinning px from the last square in
// either direction, which each becomes the last square (lastX, lastY, in
// and out). Returns how many, their indices in `at`.
inline std::size_t ThinnedSquares(const double* sx, const double* sy, const std::uint8_t* inside, std::size_t m,
                                  double& lastX, double& lastY, std::uint8_t* at,
                                  [[maybe_unused]] TrackPath path = TrackPath::Fastest) {
    std::size_t count = 0;
    double squareX = lastX, squareY = lastY;
    auto visit = [&](std::size_t j) {
        if (inside[j] && (std::fabs(sx[j] - squareX) > kSquareThinning || std::fabs(sy[j] - squareY) > kSquareThinning)) {
            at[count++] = static_cast<std::uint8_t>(j);
            squareX = sx[j];
            squareY = sy[j];
        }
    };
    std::size_t j = 0;
#if defined(__SSE2__)
    if (path == TrackPath::Fastest) {
        // Most points lie near the last square: two at a time are passed over
        // when neither is a square, with the same operations as below.
        const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kSquareThinning);
        __m128d qx = _mm_set1_pd(squareX), qy = _mm_set1_pd(squareY);
        for (; j + 2 <= m; j += 2) {
            const __m128d dx = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(sx + j), qx));
            const __m128d dy = _mm_andnot_pd(sign, _mm_sub_pd(_mm_loadu_pd(sy + j), qy));
            const int far = _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(dx, limit), _mm_cmpgt_pd(dy, limit)));
            if ((far & (inside[j] | inside[j + 1] << 1)) == 0) continue;
            visit(j);
            visit(j + 1);
            qx = _mm_set1_pd(squareX);
            qy = _mm_set1_pd(squareY);
        }
    }
#endif
    for (; j < m; ++j) visit(j);
    lastX = squareX;
    lastY = squareY;
    return count;
}

