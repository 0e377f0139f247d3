#include "canvas/ShortText.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace nvs {

std::size_t ShortText::size() const {
    if (word_ == 0) return 0;
    if (Inline()) return (word_ & 0xFFu) >> 1;
    return Heap()->size;
}

const char* ShortText::data() const {
    if (word_ == 0) return "";
    // The bytes after the tag byte, read in place: the word is the object's own storage.
    if (Inline()) return reinterpret_cast<const char*>(&word_) + 1;
    return Heap()->bytes;
}

void ShortText::Assign(std::string_view s) {
    word_ = 0;
    if (s.empty()) return;
    if (s.size() <= kInline) {
        unsigned char bytes[sizeof word_] = {};
        bytes[0] = static_cast<unsigned char>(1u + 2u * s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
        std::memcpy(&word_, bytes, sizeof word_);
        return;
    }
    void* room = std::malloc(offsetof(Block, bytes) + s.size() + 1);
    if (!room) throw std::bad_alloc();
    auto* b = static_cast<Block*>(room);
    b->size = s.size();
    std::memcpy(b->bytes, s.data(), s.size());
    b->bytes[s.size()] = '\0';
    word_ = reinterpret_cast<std::uintptr_t>(b);
}

ShortText& ShortText::Replace(std::string_view s) {
    // s may lie inside this text's own block: made first, released after.
    ShortText made(s);
    Release();
    word_ = made.word_;
    made.word_ = 0;
    return *this;
}

void ShortText::Release() {
    if (word_ != 0 && !Inline()) std::free(reinterpret_cast<void*>(word_));
    word_ = 0;
}

}  // namespace nvs
