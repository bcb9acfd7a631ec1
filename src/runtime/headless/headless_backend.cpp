#include "runtime/headless/headless_backend.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"

namespace rt {

namespace {

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(InputScript script) : script_(std::move(script)) {
        for (const ScriptEvent& e : script_.events) {
            if (e.kind == ScriptEvent::wait) waits_.push_back(e.chars);
        }
        met_at_.assign(waits_.size(), 0);
        // The waits are met in their order, each by a line after the one that met the one
        // before; a line may come before its wait's step (the script then goes on at once).
        if (!waits_.empty()) {
            debug_set_watcher([this](std::string_view line) {
                const size_t i = met_.load();
                if (i < waits_.size() && line.find(waits_[i]) != std::string_view::npos) {
                    met_at_[i] = draw_frame_count();
                    met_ = i + 1;
                }
            });
        }
    }
    ~HeadlessBackend() override {
        if (waits_.empty()) return;
        debug_set_watcher(nullptr);
        // The run ended before the script could go on: say what it waited for.
        if (next_ < script_.events.size() && script_.events[next_].kind == ScriptEvent::wait) {
            show_debug_message("The input script still waited for \"" + script_.events[next_].chars +
                               "\" when the run ended.");
        }
    }
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    void pump() override {
        const auto& events = script_.events;
        moves_on_ = false;
        while (next_ < events.size() && events[next_].step <= step_) {
            const ScriptEvent& e = events[next_];
            // Held: the script's step stands still until the line comes.
            if (e.kind == ScriptEvent::wait && met_.load() <= waits_passed_) return;
            ++next_;
            switch (e.kind) {
                case ScriptEvent::down:
                    devices_key(e.key, true);
                    if (e.key == vk_backspace) devices_backspace();
                    break;
                case ScriptEvent::up:
                    devices_key(e.key, false);
                    break;
                case ScriptEvent::text:
                    devices_text(e.chars);
                    break;
                case ScriptEvent::wait:
                    ++waits_passed_;
                    break;
                case ScriptEvent::screenshot:
                    screenshots_.push_back(e.chars);
                    break;
                case ScriptEvent::end:
                    end_ = true;
                    break;
                case ScriptEvent::frames:
                    frames_ = true;
                    // In the step of a wait: counted from its line, however long before the
                    // script came to it.
                    if (next_ >= 2 && events[next_ - 2].kind == ScriptEvent::wait &&
                        events[next_ - 2].step == e.step) {
                        step_ += draw_frame_count() - met_at_[waits_passed_ - 1];
                    }
                    break;
            }
        }
        // Counting frames, the step moves on once it has drawn (see present).
        if (frames_) {
            moves_on_ = true;
        } else {
            ++step_;
        }
    }

    // No window to keep answering; and a pump is one step of the script, so a wait inside a
    // step must not move the script on (its later events would all come at once).
    void pump_during_wait() override {}

    // Counting frames, the run ends only once the pictures its last step asked for are saved.
    bool close_requested() override { return end_ && (!frames_ || screenshots_.empty()); }

    // Finished pictures go nowhere, but those the script asked for in this step are saved.
    // Counting frames, a step that drew nothing keeps them for the next one that draws.
    void present(const std::uint32_t*, int, int) override {
        const long long drawn = draw_frame_count();
        const bool drew = drawn != drawn_;
        drawn_ = drawn;
        if (frames_) {
            if (!drew) return;
            if (moves_on_) ++step_;
        }
        for (const std::string& file : screenshots_) {
            if (!framebuffer_save_png(file)) {
                std::fprintf(stderr, "firepit: cannot write the screenshot %s\n", file.c_str());
                failed_ = true;
            }
        }
        screenshots_.clear();
    }
    bool failed() const override { return failed_; }

  private:
    InputScript script_;
    size_t next_ = 0;
    long long step_ = 0;
    std::vector<std::string> waits_;  // the texts, in the script's order
    std::atomic<size_t> met_{0};      // how many waits a line has met
    std::vector<long long> met_at_;   // the frames drawn when each wait's line came
    size_t waits_passed_ = 0;         // how many the script has gone past
    std::vector<std::string> screenshots_;
    bool frames_ = false;    // the script counts frames drawn, not steps
    bool moves_on_ = false;  // counting frames: this step's pump was not held by a wait
    long long drawn_ = draw_frame_count();
    bool end_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(InputScript script) {
    return std::make_unique<HeadlessBackend>(std::move(script));
}

}  // namespace rt
