/*
 * Compares each outcome with the previous one, holding the loss count until a good line reports
 * and clears it.
 */
#include "platform/LostLineCount.h"

namespace nvs {

LostLineCount::Note LostLineCount::Record(bool failed, bool lineLost) {
    Note note;
    note.firstFailure = failed && !failing_;
    if (failed) {
        if (lineLost) ++lost_;
    } else if (lost_ > 0) {
        note.lostBefore = lost_;
        lost_ = 0;
    }
    failing_ = failed;
    return note;
}

}  // namespace nvs
