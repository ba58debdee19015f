// A decode for hosts that hand a module the file's bytes as they come (gdk-pixbuf's
// incremental loads, through which every size-aware load and the thumbnailer go), on a
// decoder that reads as it needs: the decode runs on a thread of its own, and each piece the
// host hands over is read by the decoder while the host waits, so nothing of the file is
// kept but what the decoder holds. Only the decoder's own callbacks (QgfChooseSize,
// QgfProvidePixels) run on that thread; everything of the host's stays on the host's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/qgf_decoder.h"

struct FedDecode;

// Starts the decode of `request` (its read and source are the feed's own); none when no
// thread or memory could be had.
FedDecode* StartFedDecode(const QgfStreamRequest& request);

// Hands the decoder the next `size` bytes and returns once it has read them all, or has
// ended (the picture's data is complete, or the decode failed): false then, and the rest of
// the piece is not read.
bool FeedDecode(FedDecode* decode, const uint8_t* data, size_t size);

// Whether the decode has ended, so that the host need feed it no more.
bool FedDecodeEnded(const FedDecode* decode);

// Tells the decoder that the file ends here, waits for its end, and releases the decode.
QgfStatus FinishFedDecode(FedDecode* decode, QgfResult* result);
