// Rectangles of cells: the top-left corner and the bottom-right corner, which is exclusive.
#pragma once

#include "screen/event.h"

#include <algorithm>

namespace merk::ui {

// Half-open arithmetic on cells: width is B.X - A.X, so rectangles that share an edge share no
// cell.
struct TRect {
    TPoint A;
    TPoint B;

    TRect() = default;
    TRect(int ax, int ay, int bx, int by) : A{ax, ay}, B{bx, by} {}
    TRect(TPoint a, TPoint b) : A(a), B(b) {}

    bool operator==(const TRect&) const = default;

    void Move(int dx, int dy) {
        A.X += dx;
        A.Y += dy;
        B.X += dx;
        B.Y += dy;
    }
    // Both sides move, so the width changes by 2 * dx. Negative values shrink: columns 0..10 grown
    // by -1 become 1..9.
    void Grow(int dx, int dy) {
        A.X -= dx;
        A.Y -= dy;
        B.X += dx;
        B.Y += dy;
    }
    // Rectangles that do not overlap leave A beyond B, so check Empty() before using Width() or
    // Height(), which can then be negative.
    void Intersect(const TRect& r) {
        A.X = std::max(A.X, r.A.X);
        A.Y = std::max(A.Y, r.A.Y);
        B.X = std::min(B.X, r.B.X);
        B.Y = std::min(B.Y, r.B.Y);
    }
    void Union(const TRect& r) {
        A.X = std::min(A.X, r.A.X);
        A.Y = std::min(A.Y, r.A.Y);
        B.X = std::max(B.X, r.B.X);
        B.Y = std::max(B.Y, r.B.Y);
    }
    bool Contains(TPoint p) const { return p.X >= A.X && p.X < B.X && p.Y >= A.Y && p.Y < B.Y; }
    bool Empty() const { return A.X >= B.X || A.Y >= B.Y; }
    int Width() const { return B.X - A.X; }
    int Height() const { return B.Y - A.Y; }
};

} // namespace merk::ui
