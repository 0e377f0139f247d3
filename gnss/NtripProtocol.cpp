/*
 * Builds what the client sends to a caster and interprets what comes back, working on bytes in
 * memory without touching a socket. A request is made from mount point and credentials, and
 * position reports are made as checksummed GGA sentences. NtripResponseReader gathers the answer
 * in header_ across Feed calls until it can be classed as stream, source table or refusal; Finish
 * judges what is there when no more will come. Bytes that arrived behind the header travel on in
 * initialBytes, so none are lost at the switch to the body. A table body is gathered by
 * SourceTableCollector up to its end mark and then split by ParseSourceTable.
 */
#include "gnss/NtripProtocol.h"

#include "gnss/FixedText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace nvs {

// Each 3 bytes become 4 characters of 6 bits: "a:b" is 0x613A62, giving indices 24, 19, 41, 34 and
// so "YTpi". Empty input gives an empty string.
std::string Base64Encode(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte of 0x80 or above would otherwise
        // be sign-extended and overwrite the bits of its neighbours.
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        // One or two bytes are left over; the missing low bits are zero and '=' fills the group to
        // 4 characters, so "a" becomes "YQ==".
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (rest == 2) v |= uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// XOR of all characters in body, which must come without the leading '$' and the '*'. The result
// is two uppercase hex digits: "AB" gives 0x41 ^ 0x42 = "03", and an empty body "00".
std::string NmeaChecksum(std::string_view body) {
    unsigned sum = 0;
    for (char ch : body) sum ^= static_cast<unsigned char>(ch);
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", sum & 0xFF);
    return buffer;
}

// The name goes unescaped into the request line, where a space would end the path and a CR LF the
// line itself. An empty name passes, as it asks for the source table; bytes from 0x80 up pass too.
bool IsValidMountPoint(std::string_view mountPoint) {
    for (char ch : mountPoint) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Returns nullopt for a mount point that cannot stand in the request line. The credentials need no
// such check, since Base64 leaves no space or line break in them.
std::optional<std::string> BuildNtripRequest(std::string_view mountPoint, std::string_view userName,
                                             std::string_view password) {
    if (!IsValidMountPoint(mountPoint)) return std::nullopt;
    std::string request = "GET /" + std::string(mountPoint) + " HTTP/1.0\r\n";
    request += "User-Agent: NTRIP NorvikNTRIPClient/1.0\r\n";
    // A password without a user name is not sent.
    if (!userName.empty())
        request += "Authorization: Basic " + Base64Encode(std::string(userName) + ":" + std::string(password)) + "\r\n";
    request += "\r\n";
    return request;
}

// The sign of each coordinate picks its hemisphere letter, with 0 counted as N and E. Fix quality,
// satellite count and HDOP are constants (1, 10, 1.0), not the receiver's values. The sentence
// ends at the checksum, without CR LF.
std::string BuildGgaReport(double latitude, double longitude, double altitude, int utcHour, int utcMinute,
                           int utcSecond) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", utcHour, utcMinute, utcSecond);
    std::string body = std::string("GPGGA,") + time + "," + DegreesMinutesText(latitude, 2) +
                       (latitude >= 0 ? ",N," : ",S,") + DegreesMinutesText(longitude, 3) +
                       (longitude >= 0 ? ",E," : ",W,") + "1,10,1.0," + FixedText(altitude, 1) + ",M,0.0,M,,";
    return "$" + body + "*" + NmeaChecksum(body);
}

std::string BuildGgaReportNow(double latitude, double longitude, double altitude) {
    time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // gmtime_r fills this local tm, whereas gmtime would use a buffer shared between threads.
    tm utc{};
    gmtime_r(&now, &utc);
    return BuildGgaReport(latitude, longitude, altitude, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

namespace {

std::string FirstLine(const std::string& header) {
    size_t end = header.find("\r\n");
    std::string first = header.substr(0, end == std::string::npos ? header.size() : end);
    // A line without an end can be megabytes long; the log gets its beginning.
    if (first.size() > 200) first.resize(200);
    return first;
}

// compare clamps to the text's length, so a text shorter than the prefix is simply unequal and
// nothing throws.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

// "HTTP/1.0 200 ..." or "HTTP/1.1 200 ...": the caster's HTTP answer says yes.
bool HttpOk(const std::string& header) {
    // "HTTP/1.x" fills positions 0 to 7 and " 200" positions 8 to 11; the character after it must
    // end the number, so " 2000" fails. The size test comes first because compare throws when its
    // start lies beyond the text.
    return header.size() >= 12 && StartsWith(header, "HTTP/1.") && header.compare(8, 4, " 200") == 0 &&
           (header.size() == 12 || header[12] == ' ' || header[12] == '\r');
}

}  // namespace

std::string NtripResponseReader::ContentType() const {
    // Header lines up to the blank line; the field name is case-insensitive.
    const size_t end = header_.find("\r\n\r\n");
    const std::string head = header_.substr(0, end == std::string::npos ? header_.size() : end);
    size_t at = 0;
    // Starting from the first CR LF skips the status line, so only real header fields are
    // compared. Each round moves past the line break it found, which is what ends the loop.
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const size_t lineEnd = head.find("\r\n", at);
        const std::string line = head.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
        if (LowerAscii(line.substr(0, 13)) == "content-type:") {
            std::string value = line.substr(13);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            // The value ends up in log and status texts, so its length is bounded.
            if (value.size() > 100) value.resize(100);
            return value;
        }
    }
    return {};
}

NtripResponseReader::Said NtripResponseReader::WhatItSays() const {
    // NTRIP 1: the answer's first line. NTRIP 2: an HTTP 200 whose content type names what
    // follows. A page that merely holds "200 OK" (a captive portal on the ship's network, a
    // web server on the caster's port) is neither, and its bytes must never reach the receiver.
    if (StartsWith(header_, "ICY 200 OK")) return Said::Stream;
    if (StartsWith(header_, "SOURCETABLE 200 OK")) return Said::SourceTable;
    // With a header still arriving, the Content-Type may not be there yet and the verdict is
    // OtherOk; Feed therefore asks only once the header is complete, and Finish checks for the
    // blank line itself.
    if (HttpOk(header_)) {
        const std::string type = LowerAscii(ContentType());
        if (StartsWith(type, "gnss/data")) return Said::Stream;
        if (StartsWith(type, "gnss/sourcetable")) return Said::SourceTable;
        return Said::OtherOk;
    }
    return Said::Refusal;
}

NtripAnswer NtripResponseReader::Refusal() const {
    NtripAnswer a;
    a.kind = NtripAnswer::Kind::Refused;
    if (WhatItSays() == Said::OtherOk) {
        // The caster's port answered yes, but with something other than corrections: said
        // with what came back, so the surveyor can tell a portal page from a caster.
        const std::string type = ContentType();
        a.logLine = "Server response: " + FirstLine(header_) + (type.empty() ? std::string(", no Content-Type")
                                                                                : ", Content-Type: " + type);
        a.statusText = "Not a correction stream: " + FirstLine(header_) +
                       (type.empty() ? std::string() : " (" + type + ")");
        return a;
    }
    // The first code found decides, in the order 401, 404, 403; only an answer with none of them
    // puts its first line in the log.
    if (header_.find("401") != std::string::npos) {
        a.statusText = "401 - Invalid username or password";
    } else if (header_.find("404") != std::string::npos) {
        a.statusText = "404 - Mount point not found: " + mountPoint_;
    } else if (header_.find("403") != std::string::npos) {
        a.statusText = "403 - Access forbidden";
    } else {
        a.logLine = "Server response: " + FirstLine(header_);
        a.statusText = "Unknown server response";
    }
    return a;
}

// Returns a default answer while more bytes are needed. header_ is not emptied here, so once a
// stream or table is reported the following bytes belong elsewhere: another Feed would return the
// earlier body bytes again in initialBytes.
NtripAnswer NtripResponseReader::Feed(const char* data, size_t size) {
    header_.append(data, size);
    size_t end = header_.find("\r\n\r\n");
    size_t bodyStart = std::string::npos;
    if (end != std::string::npos) bodyStart = end + 4;
    // An NTRIP 1 answer's stream or table begins right after its first line.
    const bool icyLine = StartsWith(header_, "ICY 200 OK\r\n");
    const bool tableLine = StartsWith(header_, "SOURCETABLE 200 OK\r\n");
    if (end == std::string::npos && !icyLine) {
        // The limit applies only while the header is unfinished; a large block that completes it
        // is still judged normally.
        if (header_.size() > kMaxHeaderBytes) return Refusal();
        return {};
    }
    const Said said = WhatItSays();
    if (said != Said::Stream && said != Said::SourceTable) return Refusal();
    NtripAnswer a;
    if (said == Said::SourceTable) {
        a.kind = NtripAnswer::Kind::SourceTable;
        if (bodyStart == std::string::npos && tableLine) bodyStart = 20;
    } else {
        a.kind = NtripAnswer::Kind::Stream;
        // 12 is the length of "ICY 200 OK" with its CR LF. It replaces any blank line found above,
        // because binary corrections may contain those four bytes by chance and everything before
        // them would be dropped.
        if (icyLine) bodyStart = 12;
    }
    // False when nothing follows the header, which leaves initialBytes empty.
    if (bodyStart < header_.size()) a.initialBytes = header_.substr(bodyStart);
    return a;
}

std::string UnfinishedAnswerText(const std::string& header, bool timedOut, int timeoutSeconds) {
    const std::string seconds = std::to_string(timeoutSeconds);
    if (header.empty()) return timedOut ? "No answer within " + seconds + " s" : "Connection closed with no answer";
    std::string first = FirstLine(header);
    // The answer may be binary; masking all but printable ASCII keeps the message readable. The
    // byte count below is that of the whole header, not of this shortened line.
    for (char& c : first)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
    return (timedOut ? "No more of the answer for " + seconds + " s" : std::string("Connection closed")) + " after " +
           std::to_string(header.size()) + " bytes of an unfinished header: " + first;
}

// A promising but incomplete answer counts as Closed, not refused: "HTTP/1.1 200 OK" cut off
// before its Content-Type might still have announced a stream. A complete page of another type, or
// a status other than 200, is a refusal.
NtripAnswer NtripResponseReader::Finish() const {
    NtripAnswer a;
    const Said said = WhatItSays();
    if (header_.empty() || said == Said::Stream || said == Said::SourceTable ||
        (said == Said::OtherOk && header_.find("\r\n\r\n") == std::string::npos)) {
        a.kind = NtripAnswer::Kind::Closed;
        return a;
    }
    return Refusal();
}

SourceTableCollector::Result SourceTableCollector::Append(const char* data, size_t size) {
    static constexpr std::string_view kEnd = "ENDSOURCETABLE";
    size_t before = text_.size();
    // A block that would pass the limit is not added at all; text_ stays as it was.
    if (before + size > kMaxTableBytes) return Result::TooLarge;
    text_.append(data, size);
    // The end mark may be split between two blocks, so the search backs up 13 bytes, one less than
    // its length. With 100 bytes held it starts at 87, and "ENDSOURCE" followed by "TABLE" is
    // found without rescanning the whole table.
    size_t from = before >= kEnd.size() - 1 ? before - (kEnd.size() - 1) : 0;
    return text_.find(kEnd, from) != std::string::npos ? Result::Complete : Result::More;
}

namespace {

// Splits at ';' except inside a field that starts with a quote: a;"b;c";d gives a, b;c and d. An
// empty line gives one empty field, and a trailing ';' adds an empty last one.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (true) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // A quote that is never closed takes the rest of the line.
            if (close == std::string_view::npos) close = line.size();
            field = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
            // Anything between the closing quote and the next ';' stays out of the field.
            size_t semi = line.find(';', std::min(i, line.size()));
            if (semi == std::string_view::npos) {
                fields.push_back(field);
                break;
            }
            i = semi + 1;
            fields.push_back(field);
            continue;
        }
        size_t semi = line.find(';', i);
        if (semi == std::string_view::npos) {
            fields.emplace_back(line.substr(std::min(i, line.size())));
            break;
        }
        fields.emplace_back(line.substr(i, semi - i));
        i = semi + 1;
    }
    return fields;
}

}  // namespace

// Lines may end in CR LF, LF or CR alone, and the last needs no ending. Only STR records are kept,
// in table order and with duplicates.
std::vector<MountPointEntry> ParseSourceTable(std::string_view text) {
    std::vector<MountPointEntry> entries;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(i, end - i);
        if (end == text.size())
            i = end;
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            i = end + 2;
        else
            i = end + 1;
        if (line.substr(0, 4) != "STR;") continue;
        size_t semi = line.find(';', 4);
        // A record that stops before the ';' behind its name is skipped as cut short.
        if (semi == std::string_view::npos) continue;
        MountPointEntry entry;
        entry.name = std::string(line.substr(4, semi - 4));
        auto fields = SplitFields(line);
        // Field 0 is "STR" and field 1 the name, so index 11 is the twelfth field. A shorter
        // record is still listed, as not wanting GGA.
        entry.wantsNmea = fields.size() >= 12 && fields[11] == "1";
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace nvs
