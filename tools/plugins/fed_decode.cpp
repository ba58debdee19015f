/*
 * Lets a host push bytes into a decoder that pulls them, by running the decoder on its own thread.
 * The two sides share one piece at a time under a single lock and condition variable: FeedDecode
 * lends it and waits, ReadFed drains it and wakes the host. FinishFedDecode must come last, as it
 * frees the object.
 */
#include "tools/plugins/fed_decode.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

struct FedDecode {
    QgfStreamRequest request;
    QgfResult result;
    mutable std::mutex lock;
    std::condition_variable changed;
    const uint8_t* data = nullptr;  // the host's piece, while it waits
    size_t left = 0;
    bool fileEnded = false;    // the host has no more bytes
    bool decodeEnded = false;  // the decoder wants no more
    std::thread thread;
};

namespace {

// The decoder's reads: what is left of the host's piece, or a wait for the next.
int64_t ReadFed(void* source, uint8_t* buffer, size_t size) {
    auto* decode = static_cast<FedDecode*>(source);
    std::unique_lock<std::mutex> held(decode->lock);
    decode->changed.wait(held, [decode] { return decode->left > 0 || decode->fileEnded; });
    // Only fileEnded can end the wait with nothing left, and zero tells the decoder that the file
    // is over.
    if (decode->left == 0) {
        return 0;
    }
    const size_t count = size < decode->left ? size : decode->left;
    std::memcpy(buffer, decode->data, count);
    decode->data += count;
    decode->left -= count;
    if (decode->left == 0) {
        decode->changed.notify_all();
    }
    return static_cast<int64_t>(count);
}

void RunDecode(FedDecode* decode) {
    // The result is written without the lock, because the host reads it only after joining the
    // thread.
    QgfDecodeStream(decode->request, &decode->result);
    std::lock_guard<std::mutex> held(decode->lock);
    decode->decodeEnded = true;
    decode->changed.notify_all();
}

}  // namespace

FedDecode* StartFedDecode(const QgfStreamRequest& request) {
    auto* decode = new (std::nothrow) FedDecode;
    if (decode == nullptr) {
        return nullptr;
    }
    decode->request = request;
    decode->request.read = ReadFed;
    decode->request.source = decode;
    try {
        // Started last, since the thread uses request at once.
        decode->thread = std::thread(RunDecode, decode);
    } catch (const std::system_error&) {
        delete decode;
        return nullptr;
    }
    return decode;
}

bool FeedDecode(FedDecode* decode, const uint8_t* data, size_t size) {
    std::unique_lock<std::mutex> held(decode->lock);
    if (decode->decodeEnded) {
        return false;
    }
    decode->data = data;
    decode->left = size;
    decode->changed.notify_all();
    // Waiting for decodeEnded too keeps the host from hanging when the decoder stops before the
    // piece is used up.
    decode->changed.wait(held, [decode] { return decode->left == 0 || decode->decodeEnded; });
    // The host's piece is not kept past this call, whatever the decoder did with it.
    decode->data = nullptr;
    decode->left = 0;
    return !decode->decodeEnded;
}

bool FedDecodeEnded(const FedDecode* decode) {
    std::lock_guard<std::mutex> held(decode->lock);
    return decode->decodeEnded;
}

QgfStatus FinishFedDecode(FedDecode* decode, QgfResult* result) {
    {
        // The lock is released before the join, because the thread needs it to finish its reads
        // and set decodeEnded.
        std::lock_guard<std::mutex> held(decode->lock);
        decode->fileEnded = true;
        decode->changed.notify_all();
    }
    decode->thread.join();
    *result = decode->result;
    delete decode;
    return result->status;
}
