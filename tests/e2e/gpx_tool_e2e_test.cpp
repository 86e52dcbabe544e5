// vorneka-gpx as a user runs it: the real receiver logs recorded with
// vorneka-record, exported and imported again; a GPX that gpsbabel wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

// The track lines of a file without their last field (the HDOP, which GPX
// does not carry back).
std::vector<std::string> TrackLinesWithoutHdop(const fs::path& path) {
    // Lines starting with neither 't' nor 'p' are dropped, so the header and closing text never
    // enter a comparison. A 't' line is cut at its last comma:
    // "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9" ends at "545.4". A 'p' line is kept
    // whole.
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(path))
        if (!line.empty() && (line[0] == 't' || line[0] == 'p'))
            lines.push_back(line[0] == 't' ? line.substr(0, line.rfind(',')) : line);
    return lines;
}

// Tells a file by its name prefix, since rfind with position 0 can match nowhere but at the start.
// An empty path means no track was written, which the caller tests for; with several matches the
// last one visited would win, so each folder must hold a single recording.
fs::path OnlyTrackFile(const fs::path& dir) {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("Vorneka-", 0) == 0) found = entry.path();
    return found;
}

TEST(GpxTool, RecordedLogsSurviveExportAndImport) {
    const fs::path logs = fs::path(VORNEKA_SOURCE_DIR) / "tests" / "data" / "nmea";
    // Counts the logs that got as far as the comparison. The loop leaves early for logs without a
    // fix or without points, so without this count the test could pass having compared nothing.
    int withPoints = 0;
    for (const auto& entry : fs::directory_iterator(logs)) {
        if (entry.path().extension() != ".log") continue;
        // Declared inside the loop so that each log records into a folder of its own;
        // OnlyTrackFile could not tell this log's track from an earlier one.
        ScratchDir dir;
        const fs::path folder = dir.path / "rec";
        fs::create_directories(folder);
        const ProgramRun rec = RunProcess({BuiltTool("record"), "--folder", folder.string(), "--clock",
                                         "2009-03-12 21:35:00", entry.path().string()},
                                        dir.path);
        const fs::path track = OnlyTrackFile(folder);
        // Status 1 is an accepted result here, so this branch has to come before the assertion on
        // status 0.
        if (rec.status == 1) {  // a log without a fix gives no track file, and says so
            EXPECT_TRUE(track.empty()) << entry.path();
            EXPECT_NE(rec.err.find("만들지 않았습니다"), std::string::npos) << rec.err;
            continue;
        }
        // A failed ASSERT returns from the whole test, leaving the remaining logs unread; the
        // EXPECT checks let the loop go on.
        ASSERT_EQ(rec.status, 0) << entry.path() << rec.err;
        ASSERT_FALSE(track.empty()) << entry.path();
        const fs::path gpx = dir.path / "hike.gpx", back = dir.path / "back.bxt";
        const ProgramRun exported = RunProcess({BuiltTool("gpx"), "export", track.string(), "-o", gpx.string()}, dir.path);
        ASSERT_EQ(exported.status, 0) << entry.path() << exported.err;
        EXPECT_EQ(exported.out.find("손상된"), std::string::npos) << entry.path() << exported.out;
        // A pause in a log is a segment of its own in the GPX: joined, the lines come back the same.
        const ProgramRun imported =
            RunProcess({BuiltTool("gpx"), "import", gpx.string(), "--join", "-o", back.string()}, dir.path);
        const std::vector<std::string> original = TrackLinesWithoutHdop(track);
        // A track file can exist without a single 't' or 'p' line. Its export still has to
        // succeed, as asserted above, while the import of that GPX must end with status 1.
        if (original.empty()) {
            EXPECT_EQ(imported.status, 1) << entry.path();  // nothing to write, and said so
            EXPECT_NE(imported.err.find("하나도 없습니다"), std::string::npos) << imported.err;
            continue;
        }
        ++withPoints;
        ASSERT_EQ(imported.status, 0) << entry.path() << imported.err;
        EXPECT_EQ(TrackLinesWithoutHdop(back), original) << entry.path();
        EXPECT_EQ(ReadLines(back)[0], "Vorneka Version 1.0");
        // Reads the raw text because the closing line and the blank line after it must match to
        // the byte, and the line comparison above skips both.
        EXPECT_TRUE(FileText(back).ends_with("\nVorneka Good-Bye 0000\n\n")) << entry.path();
    }
    EXPECT_GE(withPoints, 3);
}

// gpsbabel rewrites our GPX in its own way (9 decimals, GPX 1.0 when asked,
// metadata); the import must give the same lines back.
TEST(GpxTool, GpxRewrittenByGpsbabelImportsTheSame) {
    // The shell returns a nonzero status when it cannot find the program; GTEST_SKIP then leaves
    // the test at once, before anything is written.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel is not installed";
    ScratchDir dir;
    const fs::path track = dir.path / "hike.bxt";
    {
        // The third point falls after midnight, so the date has to survive the rewriting as well
        // as the time. The file is closed before the tool runs, which flushes the buffered text to
        // disk.
        std::FILE* out = std::fopen(track.c_str(), "wb");
        std::fputs("Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n"
                   "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"
                   "t,126.959500,37.552100,2009-03-12,21:35:20,546.0,0.9\n"
                   "t,126.960000,37.553000,2009-03-13,00:00:01,601.5,0.9\n",
                   out);
        std::fclose(out);
    }
    const fs::path ours = dir.path / "ours.gpx", theirs = dir.path / "theirs.gpx", back = dir.path / "back.bxt";
    ASSERT_EQ(RunProcess({BuiltTool("gpx"), "export", track.string(), "-o", ours.string()}, dir.path).status, 0);
    // std::system hands this string to a shell; the single quotes keep a path with spaces in one
    // argument.
    const std::string babel = "gpsbabel -i gpx -f '" + ours.string() + "' -o gpx,gpxver=1.0 -F '" + theirs.string() + "'";
    ASSERT_EQ(std::system(babel.c_str()), 0);
    // The pause of the third point is a segment of its own: joined, the lines are the same.
    const ProgramRun imported =
        RunProcess({BuiltTool("gpx"), "import", theirs.string(), "--join", "-o", back.string()}, dir.path);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(TrackLinesWithoutHdop(back), TrackLinesWithoutHdop(track));
}

// Tracks, segments and routes stay apart: a file each, or one with --join;
// a pause in a track file becomes a segment of its own on export.
TEST(GpxTool, PathsStayApartAndPausesStartSegments) {
    ScratchDir dir;
    // Closes the file before returning, so a tool started afterwards reads the complete text.
    auto write = [&](const char* name, const std::string& text) {
        std::FILE* out = std::fopen((dir.path / name).c_str(), "wb");
        std::fputs(text.c_str(), out);
        std::fclose(out);
    };
    const std::string head = "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">";
    // Ten segments of one point each, at latitudes 37.0 to 37.9, take the numbering of the output
    // files to two digits: the last is ten-10.bxt.
    std::string tenSegments = head + "<trk>";
    for (int i = 0; i < 10; ++i)
        tenSegments += "<trkseg><trkpt lat=\"37." + std::to_string(i) + "\" lon=\"127\"/></trkseg>";
    write("far.gpx", head + "<trk><trkseg><trkpt lat=\"37\" lon=\"127\"/><trkpt lat=\"37.01\" lon=\"127\"/></trkseg></trk>"
                            "<trk><trkseg><trkpt lat=\"35\" lon=\"129\"/></trkseg></trk></gpx>");
    write("ten.gpx", tenSegments + "</trk></gpx>");
    write("mixed.gpx", head + "<rte><rtept lat=\"36\" lon=\"128\"/></rte><wpt lat=\"1\" lon=\"2\"><name>w</name></wpt>"
                              "<trk><trkseg><trkpt lat=\"37\" lon=\"127\"/></trkseg></trk></gpx>");
    write("points.gpx", head + "<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/></gpx>");
    struct Case {
        const char* gpx;
        // Number of track files the import must create without --join. Waypoints get no file of
        // their own: mixed.gpx gives two, for its route and its track, and points.gpx puts both
        // waypoints in one.
        std::size_t files;
        const char* inReport;
    };
    const Case cases[] = {
        {"far.gpx", 2, "트랙 2, 점 1개"},
        {"ten.gpx", 10, "트랙 1 구간 10, 점 1개"},
        {"mixed.gpx", 2, "경로 1, 점 1개, 웨이포인트 1개"},
        {"points.gpx", 1, "웨이포인트 2개"},
    };
    for (const Case& c : cases) {
        const std::string stem = fs::path(c.gpx).stem().string();
        const ProgramRun run = RunProcess({BuiltTool("gpx"), "import", (dir.path / c.gpx).string()}, dir.path);
        ASSERT_EQ(run.status, 0) << c.gpx << run.err;
        EXPECT_NE(run.out.find(c.inReport), std::string::npos) << c.gpx << "\n" << run.out;
        // Runs one step past the expected count to prove that no extra file appears. For far.gpx,
        // far.bxt and far-2.bxt must exist and far-3.bxt must not.
        for (std::size_t n = 1; n <= c.files + 1; ++n) {
            const fs::path file = dir.path / (n == 1 ? stem + ".bxt" : stem + "-" + std::to_string(n) + ".bxt");
            EXPECT_EQ(fs::exists(file), n <= c.files) << file;
            if (n <= c.files) {
                EXPECT_NE(run.out.find(file.string()), std::string::npos) << run.out;
            }
        }
    }
    // Joined: one file, the points in document order.
    const ProgramRun joined =
        RunProcess({BuiltTool("gpx"), "import", (dir.path / "mixed.gpx").string(), "--join", "-o", (dir.path / "j.bxt").string()},
                   dir.path);
    ASSERT_EQ(joined.status, 0) << joined.err;
    const std::string j = FileText(dir.path / "j.bxt");
    // Track lines put longitude first, so the route point with lat 36 and lon 128 is searched as
    // "t,128.000000,36.000000". The route stands before the track in mixed.gpx and must stay
    // there.
    EXPECT_LT(j.find("t,128.000000,36.000000"), j.find("t,127.000000,37.000000"));
    EXPECT_FALSE(fs::exists(dir.path / "j-2.bxt"));

    // Export: a pause of more than a minute between two 't' lines starts a
    // new segment, a shorter one does not; waypoints alone have no <trk>.
    write("paused.bxt", "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n"
                        "t,127.000000,37.000000,2009-03-12,21:35:00,1.0,0.9\n"
                        "t,127.000100,37.000100,2009-03-12,21:36:00,1.0,0.9\n"
                        "t,127.000200,37.000200,2009-03-12,21:37:01,1.0,0.9\n");
    write("marks.bxt", "Vorneka Version 1.0\np,127.000000,37.000000,2009-03-12,21:52:07,601.0,x,0,0,0\n");
    ASSERT_EQ(RunProcess({BuiltTool("gpx"), "export", (dir.path / "paused.bxt").string()}, dir.path).status, 0);
    ASSERT_EQ(RunProcess({BuiltTool("gpx"), "export", (dir.path / "marks.bxt").string()}, dir.path).status, 0);
    const std::string paused = FileText(dir.path / "paused.gpx");
    std::size_t segments = 0;
    // The slash in "</trkseg>" keeps closing tags from matching, so each segment counts once.
    for (std::size_t at = paused.find("<trkseg>"); at != std::string::npos; at = paused.find("<trkseg>", at + 1)) ++segments;
    EXPECT_EQ(segments, 2u) << paused;
    // Two segments could also be split as one point and two; the second point's latitude before
    // the first closing tag shows that the break comes after it.
    EXPECT_LT(paused.find("37.000100"), paused.find("</trkseg>"));
    const std::string marks = FileText(dir.path / "marks.gpx");
    EXPECT_EQ(marks.find("<trk>"), std::string::npos) << marks;
    EXPECT_NE(marks.find("<wpt"), std::string::npos);
}

// Wrong command lines must end with status 2, and inputs or outputs that cannot be used with
// status 1. Each message is looked for on the error stream.
TEST(GpxTool, CommandLineAndInputFaults) {
    ScratchDir dir;
    // Neither a track file nor GPX, so the same file serves as bad input for both export and
    // import.
    const fs::path notTrack = dir.path / "notes.bxt";
    {
        std::FILE* out = std::fopen(notTrack.c_str(), "wb");
        std::fputs("hello\n", out);
        std::fclose(out);
    }
    struct Case {
        const char* legend;
        std::vector<std::string> args;
        int status;
        const char* inError;
    };
    // Some rows also fix the order of the checks. With "output is the input" the file is no track
    // either, yet status 2 must win over 1; with "output folder missing" the missing folder must
    // be reported, not the unreadable GPX.
    const Case cases[] = {
        {"no command", {}, 2, "export 또는 import"},
        {"unknown command", {"convert", "x"}, 2, "알 수 없는 명령"},
        {"no input", {"export"}, 2, "입력 파일"},
        {"unknown option", {"export", "--fast", "x"}, 2, "알 수 없는 옵션"},
        {"missing input", {"import", (dir.path / "none.gpx").string()}, 1, "파일이 없거나"},
        {"not a track file", {"export", notTrack.string()}, 1, "Vorneka 파일이 아닙니다"},
        {"not GPX", {"import", notTrack.string(), "-o", (dir.path / "o.bxt").string()}, 1, "1번째 줄"},
        {"output is the input", {"export", notTrack.string(), "-o", notTrack.string()}, 2, "같습니다"},
        {"output folder missing", {"import", notTrack.string(), "-o", (dir.path / "no" / "o.bxt").string()}, 1,
         "파일이나 폴더가 없습니다"},
    };
    for (const Case& c : cases) {
        // The program path comes first, so the row with empty args runs the tool with no arguments
        // at all.
        std::vector<std::string> argv{BuiltTool("gpx")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProcess(argv, dir.path);
        EXPECT_EQ(run.status, c.status) << c.legend;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << c.legend << ": " << run.err;
    }
    // Nothing half written is left behind.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    // The name an export of notes.bxt takes when no -o is given, as in the "not a track file" row.
    EXPECT_FALSE(fs::exists(dir.path / "notes.gpx"));
    EXPECT_FALSE(fs::exists(dir.path / "o.bxt"));
    // Asking for help counts as success, although no command is given.
    EXPECT_EQ(RunProcess({BuiltTool("gpx"), "--help"}, dir.path).status, 0);
}

}  // namespace
