/*
 * Turns cast text into a column of mean velocities by passing a list of lines from Extract to
 * Average to MakeColumn, and reads a typed or stored column back with ReadColumn. The functions
 * share no state: a stage knows the one before it only through the text of its lines, so the
 * digits one writes are the numbers the next works with. Output is built in locals and put into
 * the result at the end together with ok, so an early return carries no half-made list. The
 * message functions only word a failure, in both languages at once.
 */
#include "tools/SoundVelocityProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/DecimalText.h"
#include "platform/ScanPattern.h"

namespace nvs {

namespace {

// Taken as unsigned char so that bytes from 0x80 up, as in UTF-8 letters, rank above the blank; as
// a signed char they would be negative and be trimmed away.
bool IsTrimmed(unsigned char c) { return c <= ' '; }

// Returns a view into the caller's text, not a copy, so it must not outlive that text. A text of
// blanks alone comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A whole text that is one finite decimal number.
std::optional<double> WholeNumber(std::string_view s) {
    s = Trim(s);
    bool negative = false;
    // from_chars takes no leading '+', so the sign is read by hand and put back at the end.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Demanding a digit or '.' here keeps out "inf" and "nan", which from_chars would read, and a
    // second sign as in "+-5".
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The number must use up the whole text: "1500 m" and "1500,5" stop early and are refused, and
    // "1e999" fails as out of range.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

// Both limits are excluded, and a NaN fails both comparisons, so it counts as outside.
bool InsideColumnLimits(double v) {
    return v > SoundVelocityProfile::kColumnLowLimit && v < SoundVelocityProfile::kColumnHighLimit;
}

}  // namespace

// " +200 " gives 200. "200.5" is refused because reading stops at the '.', and "+-5" because the
// value left after the '+' is negative.
std::optional<int> SoundVelocityProfile::ParseMaxDepth(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 0)
        return std::nullopt;
    // Every list holds one line per metre down to Max Depth.
    if (v > kMaxDepthLimit) return std::nullopt;
    return v;
}

// Meant for a text ParseMaxDepth has refused. If nothing but digits is left after the optional
// '+', size is the one reason remaining, so even 99999999999, which does not fit an int, is
// reported as beyond the limit and not as a bad number.
SvMessage SoundVelocityProfile::MaxDepthMessage(std::string_view text) {
    std::string_view digits = Trim(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const bool wholeNumber = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const std::string shown(Trim(text).substr(0, 40));
    if (!wholeNumber) {
        const std::string t = "'" + shown + "' is not a valid integer value";
        return {t, t};
    }
    const std::string limit = std::to_string(kMaxDepthLimit);
    return {"Max Depth " + shown + " m is beyond the limit of " + limit + " m.",
            "Azami derinlik " + shown + " m, " + limit + " m sınırını aşıyor."};
}

// lineNumber counts from 1 over all source lines, headers included, so the user can find it in an
// editor.
SvMessage SoundVelocityProfile::OutOfRangeMessage(double sv, int lineNumber) {
    const std::string value = GeneralText(sv), line = std::to_string(lineNumber);
    return {"Value exceeds SV range! Please correct " + value + " value at line " + line +
                " in source file. This line will be skipped.",
            "Bu değer belkenen ses hızı aralığında değl! Ses hızı " + value +
                "'nin bulunduğu satır " + line + " kullanılmayacaktır."};
}

SvMessage SoundVelocityProfile::BlankSurfaceMessage() {
    return {"SV value at 0 depth cannot be blank. Consider manually adding a value for 0 depth.\n"
            "Example 0,1500.",
            "Ses hızı profilinin başlangıcı olan 0 derinlik ve buna ait ses hızı boş olamaz. Bu "
            "değeri kendiniz doldurup yeniden deneyiniz.\nÖrnek: 0,1500.00"};
}

// depth is also the line's index in the column. mean only picks the wording: a sample that is out
// of range itself, or the average from the surface down to that depth.
SvMessage SoundVelocityProfile::ColumnRangeMessage(int depth, double velocity, bool mean) {
    const std::string e = std::to_string(depth), v = GeneralText(velocity);
    const std::string low = GeneralText(kColumnLowLimit), high = GeneralText(kColumnHighLimit);
    return {"SV value at " + e + " is out of range. Please check, correct retry. " +
                (mean ? "The mean sound velocity down to " + e + " m is " : "The sound velocity there is ") + v +
                " m/s; it must lie between " + low + " and " + high + " m/s, both excluded.",
            "Sıra " + e + " ses hızı değeri hatalı. Lütfen kontrol edin, düzeltin ve tekrar deneyin. " +
                (mean ? e + " m derinliğe kadar ortalama ses hızı " : "Oradaki ses hızı ") + v + " m/s; " + low +
                " ile " + high + " m/s arasında olmalıdır (sınırlar hariç)."};
}

SvMessage SoundVelocityProfile::ColumnDepthOrderMessage(int depth, long previous) {
    const std::string e = std::to_string(depth), before = std::to_string(previous);
    return {"SV value at " + e + " is out of range. Please check, correct retry. Depth " + e +
                " m follows depth " + before + " m: the depths must go down the list, each once.",
            "Sıra " + e + " ses hızı değeri hatalı. Lütfen kontrol edin, düzeltin ve tekrar deneyin. " + e +
                " m derinliği " + before + " m derinliğinden sonra geliyor: derinlikler listede her biri bir kez, "
                "artarak gelmelidir."};
}

SvMessage SoundVelocityProfile::ColumnBlankLineMessage(int depth) {
    const std::string e = std::to_string(depth);
    return {"SV value at " + e + " is empty. Every metre down to the deepest needs a sound velocity in m/s.",
            "Sıra " + e + " ses hızı değeri boş. En derine kadar her metre için m/s cinsinden bir ses hızı gerekir."};
}

SvMessage SoundVelocityProfile::ColumnNotANumberMessage(int depth, std::string_view text) {
    const std::string e = std::to_string(depth), shown(Trim(text).substr(0, 40));
    return {"SV value at " + e + " is not a number: '" + shown +
                "'. Type the sound velocity in m/s with '.' as the decimal point.",
            "Sıra " + e + " ses hızı değeri bir sayı değil: '" + shown +
                "'. Ses hızını m/s cinsinden, ondalık ayırıcı olarak '.' ile yazınız."};
}

SvMessage SoundVelocityProfile::EmptyColumnMessage() {
    return {"SVP Column is empty. Please load or create an SVP profile first.",
            "SVP Sütunu boş. Lütfen önce bir SVP profili yükleyin veya oluşturun."};
}

// An empty patternError stands for a pattern that reports no error of its own but does not read
// two numbers; Extract refuses both cases through this one function.
SvMessage SoundVelocityProfile::PatternMessage(const std::string& patternError) {
    const std::string text =
        patternError.empty()
            ? "The Format Identifier for SV & P must read exactly two numbers with %lf."
            : patternError;
    return {text, text};
}

// Max Depth plays no part here: samples of every depth are passed on, and Average leaves out those
// outside its range.
SoundVelocityProfile::StageResult SoundVelocityProfile::Extract(
    const Lines& source, const Parameters& parameters,
    const std::function<bool(const SvMessage&)>& askOutOfRange) {
    StageResult result;
    const ScanPattern pattern(parameters.pattern);
    // Checked before any line is scanned, as values has room for exactly two numbers. A '*' item
    // in the pattern skips its text and does not count, so "%*23s %lf,%lf" makes two.
    if (!pattern.Valid() || pattern.Assignments() != 2) {
        result.failure = PatternMessage(pattern.Error());
        return result;
    }
    Lines out;
    double values[2];
    std::string line;
    for (size_t i = 0; i < source.size(); ++i) {
        if (pattern.Scan(source[i], values, 2) != 2) continue;  // headers, comments, blanks
        // With svFirst, "1502.31,13.2" is read as SV 1502.31 at depth 13.2 and written below as
        // "13,1502.310".
        const double sv = parameters.svFirst ? values[0] : values[1];
        const double depth = parameters.svFirst ? values[1] : values[0];
        if (sv < kExtractLowest || sv > kExtractHighest) {
            // A Cancel returns with ok false and no failure text, and the samples gathered so far
            // in out are dropped.
            if (askOutOfRange && !askOutOfRange(OutOfRangeMessage(sv, int(i) + 1))) return result;
            continue;
        }
        // The buffer is reused and AppendFixedText adds to its end, so it must be emptied for each
        // sample. The depth written with no decimals decides which metre Average puts the sample
        // in.
        line.clear();
        AppendFixedText(line, depth, 0);
        line += ',';
        AppendFixedText(line, sv, 3);
        out.push_back(line);
    }
    // Nothing usable (an empty, truncated or foreign file): the profile needs a surface value.
    if (out.empty()) {
        result.failure = BlankSurfaceMessage();
        return result;
    }
    result.ok = true;
    result.lines = std::move(out);
    return result;
}

// maxDepth must be 0 or more, as the list sizes are taken from it unchecked; ParseMaxDepth gives
// such a value.
SoundVelocityProfile::StageResult SoundVelocityProfile::Average(const Lines& extracted,
                                                                int maxDepth) {
    StageResult result;
    const size_t count = size_t(maxDepth) + 1;
    std::vector<double> sum(count, 0.0);
    std::vector<int> hits(count, 0);
    // Points into extracted, which stays unchanged during the call, at the first line found for
    // each metre.
    std::vector<const std::string*> single(count, nullptr);
    const ScanPattern depthAndSv("%d,%lf");
    long deepest = -1;
    double values[2];
    for (const std::string& line : extracted) {
        if (depthAndSv.Scan(line, values, 2) != 2) continue;
        const long d = long(values[0]);
        deepest = std::max(deepest, d);
        if (d < 0 || d > maxDepth) continue;
        sum[size_t(d)] += values[1];
        if (++hits[size_t(d)] == 1) single[size_t(d)] = &line;
    }
    // Reached when no line could be read or all depths are negative. A missing metre 0 alone is
    // not refused here but in MakeColumn.
    if (deepest < 0) {
        result.failure = BlankSurfaceMessage();
        return result;
    }
    Lines out(count);
    for (size_t d = 0; d < count; ++d) {
        // One sample keeps its own text, "13,1502.310,1". Samples 1502.310 and 1502.350 give
        // "13,1502.33,2". A metre without samples leaves its line empty.
        if (hits[d] == 1) {
            out[d] = *single[d] + ",1";
        } else if (hits[d] > 1) {
            out[d] = std::to_string(d) + ",";
            AppendFixedText(out[d], sum[d] / hits[d], 2);
            out[d] += "," + std::to_string(hits[d]);
        }
    }
    // Here deepest lies from 0 to maxDepth - 1, so its metre holds at least one sample and the
    // division is sound. A single sample is read back from its line; "13,1502.310,1" is followed
    // by "14,1502.31,0" and so on.
    if (deepest < maxDepth) {
        const size_t from = size_t(deepest);
        const double sv = hits[from] == 1 ? 0.0 : sum[from] / hits[from];
        double padSv = sv;
        if (hits[from] == 1 && depthAndSv.Scan(out[from], values, 2) == 2) padSv = values[1];
        std::string svText;
        AppendFixedText(svText, padSv, 2);
        for (size_t d = from + 1; d < count; ++d) out[d] = std::to_string(d) + "," + svText + ",0";
    }
    result.ok = true;
    result.lines = std::move(out);
    return result;
}

// Works in three steps: place the values by depth, fill the gaps from above, then average
// downwards. As in Average, maxDepth must not be negative.
SoundVelocityProfile::ColumnResult SoundVelocityProfile::MakeColumn(const Lines& averaged,
                                                                    int maxDepth) {
    ColumnResult result;
    const size_t count = size_t(maxDepth) + 1;
    std::vector<double> perMetre(count, 0.0);
    std::vector<bool> placed(count, false);
    const ScanPattern depthAndSv("%d,%lf");
    long previous = -1;
    double values[2];
    for (const std::string& line : averaged) {
        if (depthAndSv.Scan(line, values, 2) != 2) continue;  // an empty line: a gap
        const long d = long(values[0]);
        const double sv = values[1];
        // previous starts at -1, so metre 0 may come first, while a negative depth is refused, as
        // is a repeated one.
        if (d <= previous) {
            result.failure = ColumnDepthOrderMessage(int(d), previous);
            return result;
        }
        // Tested before the Max Depth cut below, so a bad velocity stops the stage even at a depth
        // that would not be kept.
        if (!InsideColumnLimits(sv)) {
            result.failure = ColumnRangeMessage(int(d), sv);
            return result;
        }
        previous = d;
        if (d < 0 || d > maxDepth) continue;  // a depth below Max Depth is not kept
        perMetre[size_t(d)] = sv;
        placed[size_t(d)] = true;
    }
    // Metre 0 needs a value of its own, because the filling below copies downwards and has nothing
    // above it to copy.
    if (count == 0 || !placed[0]) {
        result.failure = BlankSurfaceMessage();
        return result;
    }
    // A metre without its own value takes the one above it, down to Max Depth.
    for (size_t d = 1; d < count; ++d)
        if (!placed[d]) perMetre[d] = perMetre[d - 1];
    Lines column(count);
    std::vector<double> velocities(count);
    // Line d is the mean velocity of the water from the surface down to d metres: the
    // arithmetic mean of metres 0..d, from their running sum (no error carried from line
    // to line).
    double sum = 0.0;
    // Metres 1500, 1502 and a gap filled with 1502 give means 1500, 1501 and 1501.333, written as
    // "1500.00", "1501.00" and "1501.33".
    for (size_t d = 0; d < count; ++d) {
        sum += perMetre[d];
        const double mean = sum / double(d + 1);
        if (!InsideColumnLimits(mean)) {
            result.failure = ColumnRangeMessage(int(d), mean, true);
            return result;
        }
        // The number is kept unrounded while the text has two decimals, so velocities read back
        // from the text by ReadColumn can differ slightly from these.
        velocities[d] = mean;
        AppendFixedText(column[d], mean, 2);
    }
    result.ok = true;
    result.lines = std::move(column);
    result.velocities = std::move(velocities);
    return result;
}

bool SoundVelocityProfile::ColumnIsEmpty(const Lines& column) {
    for (const std::string& line : column)
        if (!Trim(line).empty()) return false;
    return true;
}

// The line index is the depth in metres, so a blank line between values cannot be skipped without
// shifting all below it; only blank lines at the end are dropped.
SoundVelocityProfile::ColumnResult SoundVelocityProfile::ReadColumn(const Lines& column) {
    ColumnResult result;
    if (ColumnIsEmpty(column)) {
        result.failure = EmptyColumnMessage();
        return result;
    }
    size_t last = column.size();
    while (last > 0 && Trim(column[last - 1]).empty()) --last;
    std::vector<double> velocities;
    velocities.reserve(last);
    for (size_t d = 0; d < last; ++d) {
        const auto v = WholeNumber(column[d]);
        if (!v || !InsideColumnLimits(*v)) {
            // Blank comes first because WholeNumber gives no value for a blank line and for a
            // wrong text alike. The last case is reached only with a value present, so *v may be
            // read.
            result.failure = Trim(column[d]).empty() ? ColumnBlankLineMessage(int(d))
                             : !v                    ? ColumnNotANumberMessage(int(d), column[d])
                                                     : ColumnRangeMessage(int(d), *v);
            result.failedLine = int(d);
            return result;
        }
        velocities.push_back(*v);
    }
    result.ok = true;
    // The lines keep their text as given, blanks around the numbers included.
    result.lines.assign(column.begin(), column.begin() + long(last));
    result.velocities = std::move(velocities);
    return result;
}

}  // namespace nvs
