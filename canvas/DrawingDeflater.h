#pragma once
// The compressed form of a project drawing, made as its text is made: the text is given in
// order, in parts of any size, and the file's bytes come out to a sink in order, the same
// bytes DrawingCodec::Compress gives for the whole text at once ("NVP1", one zlib stream
// deflated in 4 MiB pieces, each primed with the 32 KiB before it, the Adler-32 of the text).
// Only a few pieces of text are held at a time, deflated together on several threads, so a
// drawing of hundreds of megabytes of text is written with a buffer of tens of megabytes.
// Free of Qt so it can be fuzzed.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace nvs {

class DrawingDeflater {
public:
    // Takes the file's bytes in order; false stops the deflater (a failed write).
    using Sink = std::function<bool(std::string_view)>;

    static constexpr std::size_t kPiece = std::size_t(4) << 20;
    static constexpr std::size_t kWindow = std::size_t(32) << 10;

    // piecesAtOnce: pieces of text held and deflated together; 0 takes one per processor
    // core, at most 8.
    explicit DrawingDeflater(Sink sink, std::size_t piecesAtOnce = 0);
    ~DrawingDeflater();
    DrawingDeflater(const DrawingDeflater&) = delete;
    DrawingDeflater& operator=(const DrawingDeflater&) = delete;

    // False once zlib, the memory or the sink has failed; nothing more is written then.
    bool Append(std::string_view text);
    // Deflates what is held, ends the stream and hands over its last bytes.
    bool Finish();
    // The text given so far.
    std::size_t TextBytes() const { return total_; }

private:
    bool Deflate(bool last);

    Sink sink_;
    std::size_t pieces_;
    std::size_t capacity_;
    // The text not deflated yet, after up to kWindow bytes of text already deflated that
    // prime the first piece.
    char* held_ = nullptr;
    std::size_t window_ = 0;
    std::size_t used_ = 0;
    std::size_t total_ = 0;
    unsigned long adler_ = 1;  // of no text
    bool started_ = false;
    bool failed_ = false;
    // One output buffer per piece deflated together, kept for the next round.
    std::vector<std::unique_ptr<char[]>> out_;
    std::vector<std::size_t> outCapacity_;
};

}  // namespace nvs
