/*
 * Judges the offsets window's texts in passes, from cheap to strict, and stops at the first
 * failure, returning the field to focus with its message in both languages. A default Outcome
 * means success. The log half is independent of the checks: LogBlock builds the text, LogPath
 * names the day's file and AppendLog converts the line ends and writes. Nothing is kept between
 * calls, and neither half calls the other, so checking before logging is up to the caller.
 */
#include "tools/OffsetsCheck.h"

#include <cmath>

#include "foundation/LastGoodNumber.h"
#include "platform/AppendFile.h"
#include "platform/ScanPattern.h"

namespace nvs {
namespace {

struct FieldMessage {
    OffsetsField field;
    const char* english;
    const char* turkish;
};

// Messages for the first two passes of Check, which name only a field. Each field those passes can
// report needs a row here.
const FieldMessage kFieldMessages[] = {
    {OffsetsField::OffsetA, "Failed! Recheck offset A", "Başarısız! A değerini yeniden kontrol ediniz."},
    {OffsetsField::OffsetB, "Failed! Recheck offset B", "Başarısız! B değerini yeniden kontrol ediniz."},
    {OffsetsField::OffsetC, "Failed! Recheck offset C", "Başarısız! C değerini yeniden kontrol ediniz."},
    {OffsetsField::SV, "Failed! Recheck SV value", "Başarısız! SV/SH değerini yeniden kontrol ediniz."},
    {OffsetsField::TideHt, "Failed! Recheck tide height", "Başarısız! Su kotunu kontrol ediniz."},
    {OffsetsField::Location, "Failed! Location cannot be missing", "Başarısız! Yer adı boş olamaz"},
    {OffsetsField::SurveyBoat, "Failed! Name/type of survey boat cannot be missing",
     "Başarısız! Ölçme aracının adı boş olamaz"},
    {OffsetsField::Surveyor, "Failed! Name of surveyor cannot be missing", "Başarısız! Öçen kişinin adı boş olamaz"},
};

OffsetsCheck::Outcome Fail(OffsetsField field) {
    for (const FieldMessage& m : kFieldMessages)
        if (m.field == field) return {false, field, m.english, m.turkish};
    // Reached only for a field without a row: still a failure, but with both texts empty.
    return {false, field, {}, {}};
}

OffsetsCheck::Outcome Fail(OffsetsField field, std::string english, std::string turkish) {
    return {false, field, std::move(english), std::move(turkish)};
}

}  // namespace

// The order of this array matters twice: it decides which bad field is reported first, and the
// third pass reads its results by position.
OffsetsCheck::Outcome OffsetsCheck::Check(const OffsetsTexts& t) {
    const std::pair<OffsetsField, const std::string*> numbers[] = {
        {OffsetsField::OffsetA, &t.offsetA}, {OffsetsField::OffsetB, &t.offsetB},
        {OffsetsField::OffsetC, &t.offsetC}, {OffsetsField::SV, &t.soundVelocity},
        {OffsetsField::TideHt, &t.tideHeight}};
    // Built once and reused by later calls. The scan needs only a leading number, so it catches
    // empty or plainly wrong texts, and the strict parse waits until the names have been checked.
    static const ScanPattern kOneNumber("%lf");
    for (const auto& [field, text] : numbers) {
        double v = 0;
        if (kOneNumber.Scan(*text, &v, 1) != 1) return Fail(field);
    }
    const std::pair<OffsetsField, const std::string*> names[] = {
        {OffsetsField::Location, &t.location}, {OffsetsField::SurveyBoat, &t.surveyBoat},
        {OffsetsField::Surveyor, &t.surveyor}};
    for (const auto& [field, text] : names)
        if (text->empty()) return Fail(field);

    // A number followed by a unit ("1.2m") passes the scan above; it must not be logged
    // and stored as if the depth correction could use it.
    double value[5] = {};
    // The same five texts again, this time as whole numbers. The bound and the size of value must
    // follow the array above. The message quotes the text as typed, so it is built here instead of
    // taken from the table.
    for (int i = 0; i < 5; ++i) {
        const auto v = LastGoodNumber::Parse(*numbers[i].second);
        if (!v) {
            const std::string english = "'" + *numbers[i].second + "' is not a valid floating point value";
            const std::string turkish = "'" + *numbers[i].second + "' geçerli bir sayı değil";
            return Fail(numbers[i].first, english, turkish);
        }
        value[i] = *v;
    }
    // Positions follow the numbers array: A, B, C, SV. The tide is parsed as well, but only to
    // refuse a text that is not a number; its size is not limited.
    const double a = value[0], b = value[1], c = value[2], sv = value[3];
    // Any of the three lengths may be the wrong one; the focus goes to A.
    if (!PoleAgrees(a, b, c)) return Fail(OffsetsField::OffsetA, PoleMessage(true), PoleMessage(false));
    // The limits themselves pass: 1300 and 1700 are accepted, 1299.9 and 1700.1 are not.
    if (sv > kHighestVelocity || sv < kLowestVelocity)
        return Fail(OffsetsField::SV, "Error in Sound Velocity (SV) value", "SV/SE değerinde hata var");
    return {};
}

// With A = 0.50 and C = 1.50 the sum is 2.00, so B = 2.01 agrees (0.01 off) and B = 2.05 does not
// (0.05 off).
bool OffsetsCheck::PoleAgrees(double a, double b, double c) {
    const double sum = a + c;
    return std::fabs(sum - b) <= kPoleTolerance;
}

const char* OffsetsCheck::PoleMessage(bool english) {
    return english ? "Measurements contains error: A + C must be close enough to B."
                   : "Ölçümlerde hata var: A + C toplamı B değerine yakın olması gerekir";
}

const char* OffsetsCheck::TimeFormatMessage(bool english) {
    return english ? "Time format does not fit requirements. The date and time fromat must be YYYY-DD-MM HHmmssfff"
                   : "Tarih ve saat formatı gereksinimleri karşılamıyor. Bilgisayar tarih ve zaman formatının "
                     "YYYY-DD-MM HHmmssfff olduguna emin olunuz.";
}

// The block opens with two line breaks and ends without one. Appended after an earlier block, the
// first break ends the surveyor's line and the second leaves a blank line between the two.
std::string OffsetsCheck::LogBlock(const OffsetsTexts& t, bool en, bool profileInUse) {
    std::string s;
    s += en ? "\n\nNorvik Vesta Sounder - offsets essential for post processing\n"
            : "\n\nNorvik Vesta Sonda - veri işleme için gerekli değerler\n";
    s += en ? "Time..............................\t=" : "Zaman.......................................\t=";
    s += t.time;
    s += en ? "\nSurvey Location...................\t=" : "\nYer.........................................\t=";
    s += t.location;
    s += en ? "\nSurvey Boat.......................\t=" : "\nÖlçme botu..................................\t=";
    s += t.surveyBoat;
    s += en ? "\nTransducer Draft (A)..............\t=" : "\nTransduser su kesimi (A)....................\t=";
    s += t.offsetA + "\n";
    s += en ? "Transducer - Antenna Offset (B)...\t=" : "Transduser ile GPS anteni arası mesafe (B)..\t=";
    s += t.offsetB + "\n";
    s += en ? "Antenna Height Above Water (C)....\t=" : "Sudan antene olan mesafe (C)................\t=";
    s += t.offsetC + "\n";
    s += en ? "Sound Velocity....................\t=" : "Ses hızı....................................\t=";
    // With a profile in use the typed velocity is left out of the record, although Check still
    // demands a valid one.
    s += profileInUse ? (en ? "Sound velocity profile used" : "Ses hızı profili kullanıldı") : t.soundVelocity;
    s += "\n";
    s += en ? "Tide Height.......................\t=" : "Su kotu.....................................\t=";
    s += t.tideHeight + "\n";
    s += en ? "Surveyor..........................\t=" : "Ölçen.......................................\t=";
    s += t.surveyor;
    return s;
}

// The parts are joined as they are, so a folder without its closing '/' would run into the date.
// The same date gives the same path, which is how a day's blocks gather in one log.
std::string OffsetsCheck::LogPath(const std::string& logFolder, const std::string& date) {
    return logFolder + date + " Offsets.log";
}

// Expects bare LF: a CR already before an LF would be doubled. The whole text is converted first
// and handed over in a single Append.
bool OffsetsCheck::AppendLog(const std::string& path, const std::string& block, std::string* error) {
    std::string text;
    // Room for the added CRs: LogBlock itself puts in 11 line breaks. More would only cost a
    // reallocation.
    text.reserve(block.size() + 16);
    for (char ch : block) {
        if (ch == '\n') text += '\r';
        text += ch;
    }
    AppendFile file;
    // Append is not tried when Open fails, so the error reported belongs to the step that failed.
    if (!file.Open(path) || !file.Append(text)) {
        if (error) *error = file.Error();
        return false;
    }
    return true;
}

}  // namespace nvs
