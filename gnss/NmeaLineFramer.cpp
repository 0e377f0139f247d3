#include "gnss/NmeaLineFramer.h"

namespace nvs {

std::string_view NmeaLineFramer::Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

void NmeaLineFramer::Append(const char* data, size_t size) {
    while (size > 0) {
        // Fill up to the bound, cut, and go on: the same bytes survive whatever the read sizes.
        const size_t room = kMaxPending + 1 - pending_.size();
        const size_t take = size < room ? size : room;
        pending_.append(data, take);
        data += take;
        size -= take;
        if (pending_.size() > kMaxPending) pending_.erase(0, pending_.size() - kKeptTail);
    }
}

}  // namespace nvs
