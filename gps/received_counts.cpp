/*
 * Turns the reader's counters into a two-line Korean report: totals first, then the rejection
 * causes, each appended to one growing string.
 */
#include "gps/received_counts.h"

#include <cinttypes>
#include <cstdio>

namespace {

void Append(std::string& out, const char* label, std::uint64_t count) {
    char text[96];
    // The separator depends on what `out` ends with: a space, left by the heading, means first
    // entry and no comma. `out` must not be empty, since back() reads its last character.
    std::snprintf(text, sizeof text, "%s%s %" PRIu64, out.back() == ' ' ? "" : ", ", label, count);
    out += text;
}

}  // namespace

std::string FormatReceivedCounts(const ReceivedCounts& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "읽은 줄 %" PRIu64 "개: GGA %" PRIu64 "개 중 %" PRIu64 "개, RMC %" PRIu64 "개 중 %" PRIu64
                  "개 받음\n",
                  c.lines, c.gga, c.ggaAccepted, c.rmc, c.rmcAccepted);
    std::string out = text;
    out += "거부한 이유: ";
    Append(out, "위치 없음", c.Rejected(NmeaRejection::NoFix));
    // The label itself ends in 0, so two such rejections read "좌표 0 2".
    Append(out, "좌표 0", c.Rejected(NmeaRejection::ZeroPosition));
    Append(out, "상태 V", c.Rejected(NmeaRejection::VoidStatus));
    Append(out, "2008년 전", c.Rejected(NmeaRejection::Year));
    Append(out, "날짜", c.Rejected(NmeaRejection::Date));
    Append(out, "길이", c.Rejected(NmeaRejection::Length));
    Append(out, "체크섬", c.checksumFailed);
    Append(out, "RMC 앞에 GGA 없음", c.rmcWithoutGga);
    // From here a zero count is left out, while the causes above print even at 0.
    if (c.Rejected(NmeaRejection::Fields) != 0) Append(out, "필드 모자람", c.Rejected(NmeaRejection::Fields));
    if (c.Rejected(NmeaRejection::NotFinite) != 0) Append(out, "범위 밖 수", c.Rejected(NmeaRejection::NotFinite));
    if (c.rmcAfterRejectedGga != 0) Append(out, "거부된 GGA 뒤 RMC", c.rmcAfterRejectedGga);
    out += '\n';
    return out;
}
