// Indexing the lessons: a "lessons" folder of 1,000 lesson files (three
// levels, a few topics each, five steps) read into the catalogue in lesson
// order with the topic index, as a harvest does (the previous catalogue is
// freed outside the timing).
#include "docs/lessons/lessonbrowser.h"
#include "toolkit_bench_support.h"
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Writes the generated lessons into a folder named after the process id, so that two runs at once
// do not share files, and returns the folder's path id. Zero means the folder could not be
// resolved, and the caller tests for it. A leftover folder of the same name is removed first,
// since extra files would upset the final count.
int16_t lessons_folder(int count)
{
    kivbench::keep_toolkit();
    lesson_initclass();
    const fs::path folder =
        fs::temp_directory_path() / ("kiv_lessonbench_" + std::to_string(getpid())) / "lessons";
    fs::remove_all(folder);
    const char *const levels[] = {"intro", "intermediate", "advanced"};
    for (int i = 0; i < count; i++) {
        const fs::path sub = folder / ("set" + std::to_string(i % 10));
        fs::create_directories(sub);
        std::ofstream out(sub / ("lesson" + std::to_string(i) + ".kivlesson"));
        // Titles count down while file numbers count up, and every seventh lesson has sequence -1,
        // so the order files are made in is not the order of either field. With 1,000 lessons,
        // number 14 gets title "Lesson 986", sequence -1, level "advanced", and topics "topic1"
        // and "topic4". Numbers 0 to 4 name the same topic twice, as 3 % 13 and 3 % 5 are both 3.
        out << R"({ "metadata" : { "title" : "Lesson )" << (count - i) << R"(", "sequence" : )"
            << (i % 7 == 0 ? -1 : i % 50) << R"(, "level" : ")" << levels[i % 3]
            << R"(", "estimated_time" : 10, "description" : "What this lesson teaches.", "id" : "lesson-)"
            << i << R"(", "topics" : [ "topic)" << (i % 13) << R"(", "topic)" << (i % 5) << R"(" ] },)"
            << R"( "files" : { "start_patcher" : "start.kivpat", "movie" : "movie.mov" }, "steps" : [ )";
        for (int s = 0; s < 5; s++)
            out << (s ? ", " : "") << R"({ "start" : ")" << s
                << R"(:10", "description" : "Step", "comment" : "Look" })";
        out << " ] }";
    }
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(folder.c_str(), &id, name) != 0)
        return 0;
    return id;
}

void BM_IndexLessons(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int16_t folder = lessons_folder(count);
    if (!folder) {
        state.SkipWithError("no lessons folder");
        return;
    }
    for (auto _ : state) {
        // Freeing the previous catalogue is the harvest's, not the index's.
        state.PauseTiming();
        lessonbrowserglobal_cleanup();
        state.ResumeTiming();
        lessonbrowser_findlessons_in(&folder, 1);
        benchmark::DoNotOptimize(lessonbrowser_lessons());
    }
    // Each pass starts from an emptied catalogue, so this checks the last pass alone and expects
    // exactly one entry per file.
    if (linklist_getsize(lessonbrowser_lessons()) != count)
        state.SkipWithError("not every lesson was read");
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    lessonbrowserglobal_cleanup();
    // With an error code passed in, a failed removal is ignored rather than thrown. The parent of
    // "lessons" goes too.
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("kiv_lessonbench_" + std::to_string(getpid())), ec);
}
BENCHMARK(BM_IndexLessons)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
