#include "canvas/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace nvs {
namespace {

// Progressive JPEGs may hold any number of scans; real tiles have at most a dozen.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;  // first member: libjpeg hands us a pointer to it
    std::jmp_buf jump;
    int warnings = 0;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about corrupt data; higher levels are trace messages.
    if (level < 0) reinterpret_cast<ErrorManager*>(cinfo->err)->warnings++;
}

void SilentOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) OnError(cinfo);
}

}  // namespace

bool JpegDecoder::LooksLikeJpeg(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

JpegDecoder::Result JpegDecoder::Decode(const std::uint8_t* data, std::size_t size, JpegImage& out,
                                        int maxWidth, int maxHeight) {
    out = JpegImage{};
    if (!LooksLikeJpeg(data, size)) return Result::NotJpeg;

    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.base.output_message = SilentOutput;
    progress.progress_monitor = OnProgress;
    // Only plain C objects live between setjmp and a possible longjmp: the pixel vector is
    // sized before the jump point can be reached from inside libjpeg again.
    volatile Result result = Result::Corrupt;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        out.pixels.clear();
        out.width = out.height = 0;
        return result;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return Result::Corrupt;
    }
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || int(cinfo.image_width) > maxWidth ||
        int(cinfo.image_height) > maxHeight) {
        jpeg_destroy_decompress(&cinfo);
        return Result::TooLarge;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;  // bytes B, G, R, 0xFF: one 0xFFRRGGBB word
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    out.pixels.resize(std::size_t(width) * std::size_t(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.pixels.data() + std::size_t(cinfo.output_scanline) * width);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;  // source ran dry
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!complete || err.warnings > 0) {
        out.pixels.clear();
        return Result::Corrupt;
    }
    out.width = width;
    out.height = height;
    return Result::Ok;
}

}  // namespace nvs
