#pragma once
// A text field of a map shape in one machine word. A map holds millions of shapes, each with
// a few texts that are nearly always empty or short (a sounding's height "12.34", the font
// "Arial"): a std::string costs four words each, and its own heap block once it is longer
// than fifteen bytes. Up to six bytes are held in the word itself (a low tag bit tells them
// from a pointer, which is at least two-aligned); a longer text lives in one heap block of
// its own. The text is UTF-8 (any bytes, NUL included) and always NUL-terminated. It reads
// as a std::string where one is asked for.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace nvs {

class ShortText {
public:
    // Bytes held without a heap block.
    static constexpr std::size_t kInline = sizeof(void*) - 2;

    ShortText() = default;
    ShortText(std::string_view s) { Assign(s); }
    ShortText(const std::string& s) { Assign(s); }
    ShortText(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); }
    ShortText(const ShortText& o) { Assign(o.view()); }
    ShortText(ShortText&& o) noexcept : word_(o.word_) { o.word_ = 0; }
    ~ShortText() { Release(); }

    ShortText& operator=(const ShortText& o) {
        if (this != &o) Replace(o.view());
        return *this;
    }
    ShortText& operator=(ShortText&& o) noexcept {
        if (this != &o) {
            Release();
            word_ = o.word_;
            o.word_ = 0;
        }
        return *this;
    }
    ShortText& operator=(std::string_view s) { return Replace(s); }
    ShortText& operator=(const std::string& s) { return Replace(s); }
    ShortText& operator=(const char* s) { return Replace(s ? std::string_view(s) : std::string_view()); }

    bool empty() const { return word_ == 0; }
    std::size_t size() const;
    const char* data() const;
    const char* c_str() const { return data(); }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    std::string_view view() const { return {data(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    void clear() { Release(); }

    friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend bool operator==(const ShortText& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& t) { return out << t.view(); }

private:
    static_assert(std::endian::native == std::endian::little, "the tag bit is the word's lowest byte's");
    // The heap form: the length, then the bytes and a NUL.
    struct Block {
        std::size_t size;
        char bytes[1];
    };
    bool Inline() const { return (word_ & 1u) != 0; }
    const Block* Heap() const { return reinterpret_cast<const Block*>(word_); }
    void Assign(std::string_view s);  // the word must hold nothing
    ShortText& Replace(std::string_view s);
    void Release();

    // 0: empty. Tag bit set: the lowest byte is 1 + 2 * length, the next bytes the text and a
    // NUL. Otherwise a Block's address.
    std::uintptr_t word_ = 0;
};

}  // namespace nvs
