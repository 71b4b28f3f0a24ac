/*
 * Works out a skinned window's rounded outline from its frame and client sizes, turns it into a
 * path in client coordinates, and sets it as the window's mask.
 */
#include "chrome/window_region.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <cmath>

RoundRegion RoundRegionFor(double outerWidth, double outerHeight, int innerWidth, int innerHeight,
                           int corner) {
    // Halves round to even, as the original arithmetic did.
    const int w = static_cast<int>(std::nearbyint(outerWidth));
    const int h = static_cast<int>(std::nearbyint(outerHeight));
    // Example: outer 646×470 and client 640×440 give border 3 and caption 27, so the region is {4,
    // 28, 643, 467}.
    const int border = static_cast<int>(std::nearbyint((w - innerWidth) / 2.0));
    const int caption = h - innerHeight - border;
    return {border + 1, caption + 1, w - border, h - border, corner};
}

QPainterPath WindowRoundPath(const QWidget *window, int corner) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const RoundRegion r =
        RoundRegionFor(outer.width(), outer.height(), inner.width(), inner.height(), corner);
    // The mask is in client coordinates; the outline is measured from the outer corner.
    const QPoint offset = inner.topLeft() - outer.topLeft();
    QPainterPath path;
    // corner is the ellipse's diameter, so each radius is half of it.
    path.addRoundedRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), r.corner / 2.0,
                        r.corner / 2.0);
    // Moving by the client's offset within the frame turns outer-corner coordinates into the
    // client coordinates that the mask and painting use.
    path.translate(-offset);
    return path;
}

void SetWindowRoundRegion(QWidget *window, int corner) {
    if (!window)
        return;
    const QPainterPath path = WindowRoundPath(window, corner);
    window->setMask(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill));
}
