#pragma once
// NTRIP 1.0 on the wire, without sockets or threads: the request, the caster's answer
// (read with a size cap), the source table (collected with a size cap and parsed) and the
// GGA position reports. No Qt, no I/O: the worker thread feeds received bytes in.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

// RFC 4648 Base64, '=' padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Exclusive or of all bytes as two upper-case hexadecimal digits.
std::string NmeaChecksum(std::string_view body);

// A mount point goes into the request line as it stands, so anything that could end the
// line or split it (control characters, blanks, DEL) is refused.
bool IsValidMountPoint(std::string_view mountPoint);

// "GET /<mount> HTTP/1.0", the user agent and, when userName is not empty, Basic
// authorisation; every line ended by CR LF, then an empty line. Empty when the mount
// point is not valid. An empty mount point asks for the source table.
std::optional<std::string> BuildNtripRequest(std::string_view mountPoint, std::string_view userName,
                                             std::string_view password);

// "$GPGGA,hhmmss,ddmm.mmmm,N,dddmm.mmmm,E,1,10,1.0,alt,M,0.0,M,,*CS" without CR LF.
// Degrees and minutes are rounded to 0.0001 minute before the carry (never 60.0000).
std::string BuildGgaReport(double latitude, double longitude, double altitude, int utcHour, int utcMinute,
                           int utcSecond);
// The same with the current UTC time of day.
std::string BuildGgaReportNow(double latitude, double longitude, double altitude);

// What the caster's answer turned out to be.
struct NtripAnswer {
    enum class Kind {
        NeedMore,     // header not complete yet
        Stream,       // correction stream accepted; initialBytes are its first bytes
        SourceTable,  // source table follows; initialBytes are its first bytes
        Refused,      // statusText says why; logLine, when not empty, goes to the log first
        Closed,       // the caster closed before it answered anything
    };
    Kind kind = Kind::NeedMore;
    std::string statusText;
    std::string logLine;
    std::string initialBytes;
};

// Reads the answer header. A correction stream is accepted only when the answer says it is
// one: NTRIP 1 "ICY 200 OK" as its first line, or NTRIP 2 "HTTP/1.x 200" with the content
// type gnss/data; a source table likewise ("SOURCETABLE 200 OK", or gnss/sourcetable).
// Any other answer, an HTTP 200 with a web page included, is refused with its first line
// and content type. A header that grows beyond kMaxHeaderBytes without ending is
// refused as an unknown response, so a caster sending endless bytes without a line end
// cannot exhaust memory.
class NtripResponseReader {
public:
    static constexpr size_t kMaxHeaderBytes = 16 * 1024;

    explicit NtripResponseReader(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}
    NtripAnswer Feed(const char* data, size_t size);
    // The caster closed the connection during the header: a partial refusal is still
    // classified (some casters close right after "HTTP/1.0 401 Unauthorized").
    NtripAnswer Finish() const;
    const std::string& HeaderText() const { return header_; }

private:
    enum class Said { Stream, SourceTable, OtherOk, Refusal };
    Said WhatItSays() const;
    std::string ContentType() const;
    NtripAnswer Refusal() const;

    std::string mountPoint_;
    std::string header_;
};

// What a caster that ended the connection (timedOut false) or fell silent for timeoutSeconds
// (timedOut true) before its answer header was complete had sent: no answer at all, or the
// byte count and the first line of the unfinished header (cut, control bytes shown as '?').
std::string UnfinishedAnswerText(const std::string& header, bool timedOut, int timeoutSeconds);

// Collects source-table text until "ENDSOURCETABLE". The end is searched only in the new
// bytes plus the 13 before them, so a long table costs linear time.
class SourceTableCollector {
public:
    static constexpr size_t kMaxTableBytes = 4 * 1024 * 1024;
    enum class Result { More, Complete, TooLarge };

    Result Append(const char* data, size_t size);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

struct MountPointEntry {
    std::string name;
    bool wantsNmea = false;  // STR field 12 is exactly "1": the caster wants GGA reports
};

// STR records of a source table, in order. Lines end at CR LF, CR or LF; fields split at
// ';' with double-quoted fields kept whole.
std::vector<MountPointEntry> ParseSourceTable(std::string_view text);

}  // namespace nvs
