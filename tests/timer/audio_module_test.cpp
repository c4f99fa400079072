#include "timer/audio_capture.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace korvane {
namespace {

// A module that is missing or is no library at all leaves a system without audio input: no
// devices, no default, nothing opens, and the console says why once.
TEST(AudioModule, a_module_that_does_not_load_leaves_no_input) {
    test::TempDataDir dir;
    dir.write_file(QStringLiteral("korvane_qt_audio.so"), "not an ELF file");
    const auto capture = module_audio_capture({dir.file(QStringLiteral("missing")).toStdString(),
                                               dir.file(QStringLiteral("korvane_qt_audio.so")).toStdString()});

    testing::internal::CaptureStdout();
    EXPECT_TRUE(capture->devices().empty());
    EXPECT_FALSE(capture->default_input().has_value());
    EXPECT_THROW(capture->open_input(AudioInputInfo{}, 44100, 512), std::runtime_error);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Audio input unavailable"), 0u) << printed;
    EXPECT_EQ(printed.find("Audio input unavailable", 1), std::string::npos) << "told more than once";
}

// The program's own facility finds the module the build made, also from a test binary that
// does not live beside it; without a sound server it simply lists nothing.
TEST(AudioModule, the_system_facility_loads_the_built_module) {
    const auto capture = system_audio_capture();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(capture->devices());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Audio input unavailable"), std::string::npos) << printed;
}

}  // namespace
}  // namespace korvane
