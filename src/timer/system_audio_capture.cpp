#include "core/console.h"
#include "timer/audio_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <mutex>
#include <stdexcept>

namespace korvane {

namespace {

constexpr const char* MODULE_NAME = "korvane_qt_audio";
constexpr const char* ENTRY_POINT = "korvane_create_audio_capture";

// Beside the executable first, as an installed program has it; then where the build put it,
// for the tests and benches that run from folders of their own.
std::vector<std::string> module_candidates() {
    std::vector<std::string> paths;
    if (QCoreApplication::instance())
        paths.push_back(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(MODULE_NAME)).toStdString());
#ifdef KORVANE_AUDIO_MODULE_BUILD_PATH
    paths.emplace_back(KORVANE_AUDIO_MODULE_BUILD_PATH);
#endif
    return paths;
}

// Loads the Qt Multimedia module on the first call from any thread and forwards to it. A module
// that is missing or fails to load counts as a system without audio input: no devices, so the
// Stackmat mode stays off, and one console line says why.
class ModuleAudioCapture final : public AudioCapture {
public:
    explicit ModuleAudioCapture(std::vector<std::string> paths) : _paths(std::move(paths)) {}

    std::vector<AudioInputInfo> devices() override {
        AudioCapture* capture = loaded();
        return capture ? capture->devices() : std::vector<AudioInputInfo>{};
    }

    std::optional<AudioInputInfo> default_input() override {
        AudioCapture* capture = loaded();
        return capture ? capture->default_input() : std::nullopt;
    }

    std::unique_ptr<AudioCaptureStream> open_input(const AudioInputInfo& device, int sample_rate,
                                                   int buffer_frames) override {
        AudioCapture* capture = loaded();
        if (!capture) throw std::runtime_error("the audio capture module is not available");
        return capture->open_input(device, sample_rate, buffer_frames);
    }

private:
    AudioCapture* loaded() {
        std::call_once(_once, [this] { _capture = load(_paths); });
        return _capture.get();
    }

    static std::unique_ptr<AudioCapture> load(const std::vector<std::string>& paths) {
        QString errors;
        for (const std::string& path : paths) {
            // Left loaded when this object goes: the captures and streams it hands out run the
            // module's code until the program ends.
            QLibrary library(QString::fromStdString(path));
            using Create = AudioCapture* (*)();
            if (library.load()) {
                if (auto create = reinterpret_cast<Create>(library.resolve(ENTRY_POINT)))
                    return std::unique_ptr<AudioCapture>(create());
            }
            errors += QStringLiteral("\n  ") + library.errorString();
        }
        console_line(QStringLiteral("Audio input unavailable, the audio module did not load:") + errors);
        return nullptr;
    }

    const std::vector<std::string> _paths;
    std::once_flag _once;
    std::unique_ptr<AudioCapture> _capture;
};

}  // namespace

std::shared_ptr<AudioCapture> module_audio_capture(std::vector<std::string> paths) {
    return std::make_shared<ModuleAudioCapture>(std::move(paths));
}

std::shared_ptr<AudioCapture> system_audio_capture() { return module_audio_capture(module_candidates()); }

}  // namespace korvane
