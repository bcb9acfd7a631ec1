#include "runtime/headless/headless_backend.h"

#include "runtime/devices.h"

namespace rt {

namespace {

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(InputScript script) : script_(std::move(script)) {}

    void pump() override {
        const auto& events = script_.events;
        while (next_ < events.size() && events[next_].step <= step_) {
            const ScriptEvent& e = events[next_++];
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
            }
        }
        ++step_;
    }

    bool close_requested() override { return false; }
    void present(const std::uint32_t*, int, int) override {}

  private:
    InputScript script_;
    size_t next_ = 0;
    long long step_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(InputScript script) {
    return std::make_unique<HeadlessBackend>(std::move(script));
}

}  // namespace rt
