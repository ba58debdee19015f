#include "files/true_picture.h"

namespace {

// Chunks of any length whose content the picture does not depend on, in the decoder's form
// of a list: four letters and a zero each.
constexpr png_byte kUnusedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0pCAL\0sCAL";
static_assert(sizeof kUnusedChunks % 5 == 0);

}  // namespace

void SkipUnusedChunks(png_structp decoder) {
    png_set_keep_unknown_chunks(decoder, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                                sizeof kUnusedChunks / 5);
}

StreamHeader StartReading(png_structp decoder, png_infop info, void* source, png_rw_ptr read) {
    png_set_read_fn(decoder, source, read);
    png_set_sig_bytes(decoder, 0);
    SkipUnusedChunks(decoder);
    png_read_info(decoder, info);
    StreamHeader header;
    png_get_IHDR(decoder, info, &header.width, &header.height, &header.bitDepth, &header.colorType,
                 &header.interlace, nullptr, nullptr);
    return header;
}

void RequestTruePicture(png_structp decoder, png_infop info, int bitDepth, int colorType,
                        PixelLayout layout, Passes passes) {
    png_color_16p background = nullptr;
    const bool hasBackground = png_get_bKGD(decoder, info, &background) != 0;
    const bool narrowGrey = (colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8;
    if (hasBackground && narrowGrey) {
        // libpng would compose with the grey of the file's depth, not widened to the 8
        // bits of the expanded samples; give it the widened grey in the output's form.
        png_color_16 widened = *background;
        widened.gray = static_cast<png_uint_16>(widened.gray * 255 / ((1u << bitDepth) - 1));
        widened.red = widened.green = widened.blue = widened.gray;
        png_set_background(decoder, &widened, PNG_BACKGROUND_GAMMA_FILE, 0, 1.0);
    } else if (hasBackground) {
        png_set_background(decoder, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else if ((colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
               (colorType == PNG_COLOR_TYPE_PALETTE &&
                png_get_valid(decoder, info, PNG_INFO_tRNS) != 0)) {
        // Black given in the output's own form: given in the file's form, libpng would
        // take a palette image's black for the index 0 of its palette.
        png_color_16 black = {};
        png_set_background(decoder, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_expand(decoder);
    }
    if (layout == PixelLayout::Bgr24) {
        png_set_bgr(decoder);
    }
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        if (narrowGrey) {
            // With a background the full expansion, which turns the transparent grey into
            // alpha to compose; without one, the transparent grey is shown as it is.
            if (hasBackground) {
                png_set_expand(decoder);
            } else {
                png_set_expand_gray_1_2_4_to_8(decoder);
            }
        }
        png_set_gray_to_rgb(decoder);
    }
    if (bitDepth == 16) {
        png_set_strip_16(decoder);
    }
    if (layout == PixelLayout::Rgba32) {
        // Composition has taken any alpha away: the fourth byte only pads the pixel.
        png_set_filler(decoder, 0xFF, PNG_FILLER_AFTER);
    }
    if (passes == Passes::Combined) {
        // png_read_image would ask for this itself, with a warning once the row size is known.
        png_set_interlace_handling(decoder);
    }
    png_read_update_info(decoder, info);
}
