// The paint cycle of a window: the backing image that its client area shows, one pixel per
// device pixel, and the areas waiting for a paint message. Every drawing call writes the
// image; the paint event only presents it, so pixels stay until something overwrites them,
// as the core expects.
#pragma once

#include <QEvent>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

struct PlatformWindow;

// The event that asks for a paint message; posted at low priority so that it comes after
// the input already waiting, like the native paint message.
QEvent::Type PaintRequestEvent();

// The image the client area shows; null while the client area is empty or the window gone.
const QImage& BackingImage(const PlatformWindow* window);

// The same for drawing into; none when there is nothing to draw on.
QImage* DrawingTarget(PlatformWindow* window);

// The client area's size in device pixels, as the backing image last followed it.
QSize ClientDeviceSize(const PlatformWindow* window);

// The area the paint message in progress paints, which its erasing fills.
const QRegion& PaintingArea(const PlatformWindow* window);

// Adds the device-pixel area to what the next paint message repaints; `erase` has the
// background filled black first.
void InvalidateClient(PlatformWindow* window, const QRegion& area, bool erase);

// Makes the backing image match the client area's device size; a change invalidates.
void SyncBackingSize(PlatformWindow* window);

// Sends the paint message if part of the client area is invalid.
void DeliverPendingPaint(PlatformWindow* window);

// Schedules the presentation of a device-pixel area of the backing image.
void PresentClient(PlatformWindow* window, const QRect& area);

// Sends the paint message for what is invalid before the client widget shows a frame of
// `frame` (logical pixels), so that no frame shows an area, a new size above all, before the
// procedure has painted it; what it draws beyond `frame` goes to the next frame.
void PaintBeforeFrame(PlatformWindow* window, const QRegion& frame);

// Lets go of the pictures and the pending paints of a window that is destroyed.
void ForgetPaintState(PlatformWindow* window);
