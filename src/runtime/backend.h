// What the frame loop needs of a window backend (SDL) or of the headless one.
#pragma once

#include <cstdint>

namespace rt {

struct Backend {
    virtual ~Backend() = default;
    // Reads pending events into the devices; called every step, frozen ones too.
    virtual void pump() = 0;
    // Called every few milliseconds of a wait inside a step (the start of a network match), so
    // that a window keeps answering its system; by default a pump.
    virtual void pump_during_wait() { pump(); }
    // True once the user asked to close the window.
    virtual bool close_requested() = 0;
    // Shows a finished picture: width * height pixels, R G B A bytes.
    // A window shows it only when it differs from the picture it holds.
    virtual void present(const std::uint32_t* pixels, int width, int height) = 0;
    // How many pictures a window has shown (presents of the picture it held show nothing); 0
    // without a window.
    virtual long long pictures_shown() const { return 0; }
    // True once something the run was asked for could not be done (a picture the input script
    // asked for that could not be written): the run ends with a failure status.
    virtual bool failed() const { return false; }
};

}  // namespace rt
